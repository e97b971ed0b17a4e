// ctest-label: engine
// Adds into the vault over the real libqxBackup, as the shipped program
// runs them: its edition chosen from its product line, the vault in that
// edition's data folder on the install folder, the main window made by the
// vault's flow controller. Every add is started by a user's road (a drop on
// the list, on the drop box, a paste) and its end is read where the user
// sees it: the drop box's tick (signal_dropCompleted), the message, the
// please-wait pop-up, the list.
// - Adds in a row, one by each road, end once each, in order, well.
// - Stop pressed at the first item stored: the add ends stopped, without a
//   tick or a message, and the list shows what the engine holds; the pop-up
//   stands at every event from the add's begin to its end.
// - An add started while another runs waits for it: both complete.
// - Drops through the window system's road (where Qt refuses what goes to a
//   window a modal one blocks) onto the drop box and onto the list while an
//   add runs are taken and held, then sent in order after it; clicks on the
//   about button and on the drop box meanwhile do nothing.
// - A file that grows while it is read (made to, at its first block, by the
//   engine's read hook) is named as not added, and is not in the vault.
// - In a private mount namespace: a drive too small (the message names the
//   items not added: the big one and the small one after it, never tried),
//   a drive remounted
//   read-only under the open vault, and a full drive holding the settings
//   file, which a failed write leaves as it was.
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "controller/LockvaneController.h"
#include "controller/MainControllerLockvane.h"
#include "dao/Conveyor.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/DesktopSettings.h"
#include "core/EngineText.h"
#include "core/InstallPathSingleton.h"
#include "core/ProfileSettings.h"
#include "engine/OverEngine.h"
#include "engine/VaultOverEngine.h"
#include "engine/VaultShippedWindow.h"
#include "model/BackupProfileModel.h"
#include "model/FileListModelLockvane.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/TreeItem.h"
#include "model/VaultAddModel.h"
#include "support/ChildWidget.h"
#include "support/PlatformInput.h"
#include "support/ViewSupport.h"
#include "vault/VaultRows.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/login/AboutWidget.h"
#include "view/vault/LockvaneMainWindow.h"
#include "view/vault/PleaseWaitLockvane.h"
#include "view/vault/TutorialDialog.h"
#include "view/vault/VaultBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDomDocument>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QListView>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>

using qx::controller::MainControllerLockvane;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::model::FileListModelLockvane;
using qx::test::waitFor;
using qx::test::writeFile;
using qx::view::LockvaneMainWindow;

namespace vaultaddengine {

using vaultlist::rowNamed;
using vaultlist::rowNames;

// What the dispatch handed out of the adds' events, as "type" or
// "type STATUS" ("exception CODE"), and a hook run after each event.
struct Dispatched {
    QStringList events;
    std::function<void(const QDomElement&, const QString& type)> onEvent;
};

Dispatched* s_dispatched = nullptr;

void recordDispatch(const QDomElement& event, qx::core::lastRequestType_t)
{
    if (s_dispatched == nullptr)
        return;
    const QString type = event.attribute("type");
    QString line;
    if (type == "sync_begin")
        line = type;
    else if (type == "sync_item" || type == "sync_end")
        line = type + " " + event.firstChildElement("status").text();
    else if (type == "exception")
        line = type + " " + event.firstChildElement("exception").attribute("code");
    if (!line.isEmpty())
        s_dispatched->events << line;
    if (s_dispatched->onEvent)
        s_dispatched->onEvent(event, type);
}

// The dispatch recorded for the scope.
struct Recording : Dispatched {
    Recording()
    {
        s_dispatched = this;
        BackupActionController::watchDispatchForTesting(&recordDispatch);
    }
    ~Recording()
    {
        BackupActionController::watchDispatchForTesting(nullptr);
        s_dispatched = nullptr;
    }
    int count(const QString& line) const { return events.count(line); }
    int ends() const { return events.filter(QRegularExpression("^sync_end")).size(); }
};

// The names of a vault folder's children, as the engine lists them.
QStringList engineNames(const QString& folderId)
{
    QDomDocument document;
    document.setContent(qx::core::fromEngine(qxBackup_GetChildren(folderId.toStdWString().c_str(), 0)));
    QStringList ids;
    for (QDomElement id = document.documentElement().firstChildElement("id"); !id.isNull();
         id = id.nextSiblingElement("id"))
        ids << id.text().trimmed();
    if (ids.isEmpty())
        return {};
    QString request = "<children>";
    for (const QString& id : ids)
        request += "<id>" + id.toHtmlEscaped() + "</id>";
    request += "</children>";
    QDomDocument items;
    items.setContent(qx::core::fromEngine(qxBackup_ReadItems(request.toStdWString().c_str(), 0)));
    QStringList names;
    const QDomNodeList found = items.elementsByTagName("name");
    for (int i = 0; i < found.count(); ++i)
        names << found.at(i).toElement().text().trimmed();
    names.sort();
    return names;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The shipped program with a vault open (its flow controller's main window),
// with the adds' ends as the drop box and the controller got them.
struct ShippedWindow : vaultshipped::ShippedVault {
    explicit ShippedWindow(const QString& install, const QString& name) : ShippedVault(install, name)
    {
        if (window.isNull())
            return;
        completed.reset(new QSignalSpy(window->mainController(), &MainControllerLockvane::signal_dropCompleted));
        codes.reset(new QSignalSpy(window->mainController()->addModel(), &qx::model::VaultAddModel::signal_addEnded));
    }
    ~ShippedWindow()
    {
        completed.reset();
        codes.reset();
    }
    bool ready() const { return entered && completed && codes; }
    bool edition() const { return ShippedVault::ready(); }
    QString vaultFolder() const { return model->getCurrentDirectory().value(0); }
    QList<int> endCodes() const
    {
        QList<int> out;
        for (const QList<QVariant>& args : *codes)
            out << args.at(1).toInt();
        return out;
    }
    // The drop box's ticks and crosses, in order ("tick", "no tick").
    QStringList ends() const
    {
        QStringList out;
        for (const QList<QVariant>& args : *completed)
            out << (args.at(0).toBool() ? "tick" : "no tick");
        return out;
    }

    std::unique_ptr<QSignalSpy> completed;
    // The adds' ends as the controller got them: their codes, in order.
    std::unique_ptr<QSignalSpy> codes;
};

// --- The children run in a mount namespace of their own.

int failed(const QString& why)
{
    std::printf("%s\n", qPrintable(why));
    std::fflush(stdout);
    return 1;
}

int cannotMount(const char* what)
{
    std::printf("cannot mount %s: %s\n", what, std::strerror(errno));
    return qx::test::kNoMounts;
}

// What one add ended with, as the user saw it: the drop box's mark, the
// message (or "no message"), and the names the list shows.
struct Seen {
    QString ends;
    QString message;
    QStringList listed;
};

Seen addAndSee(ShippedWindow& shipped, const QList<QUrl>& urls, const Recording& recording)
{
    Seen seen;
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 60000);
    vaultshipped::dropOn(shipped.list()->viewport(), urls);
    if (!waitFor([&] { return recording.ends() >= 1 && shipped.completed->count() >= 1; })) {
        seen.ends = "no end";
        return seen;
    }
    // The list fetched again shows what the engine holds.
    const QStringList held = engineNames(shipped.vaultFolder());
    waitFor([&] { return sorted(rowNames(*shipped.model)) == held; });
    seen.ends = shipped.ends().join(",");
    seen.message = answer.answered() ? answer.text() : QString("no message");
    seen.listed = sorted(rowNames(*shipped.model));
    if (seen.listed != held)
        seen.listed << "but the engine holds " + held.join(",");
    return seen;
}

// Four films of 8 MiB in that folder: an add of several items.
bool makeFilms(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < 4; ++i) {
        QFile file(folder + QString("/film %1.mkv").arg(i));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20))
            return false;
    }
    return true;
}

const char* const kSmallDrive = "/mnt/QXSMALL";

// A drive of 4 MiB: a small file and one of 8 MiB dropped together.
int tooSmallChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kSmallDrive, 0755) != 0 ||
        ::mount("none", kSmallDrive, "tmpfs", 0, "size=4m,mode=0755") != 0)
        return cannotMount("a small drive");
    const QString source = QDir::homePath() + "/big source";
    if (!writeFile(source + "/a note.txt", "a small note") || !writeFile(source + "/film.mkv", QByteArray()))
        return failed("no source");
    QFile::resize(source + "/film.mkv", 8 << 20);
    int status = 1;
    {
        ShippedWindow shipped(QString(kSmallDrive) + "/key", "Small");
        if (!shipped.ready())
            return failed("the vault did not open");
        Recording recording;
        const Seen seen = addAndSee(
            shipped, {QUrl::fromLocalFile(source + "/a note.txt"), QUrl::fromLocalFile(source + "/film.mkv")},
            recording);
        std::printf("%s; \"%s\"; listed %s; events %s\n", qPrintable(seen.ends), qPrintable(seen.message),
                    qPrintable(seen.listed.join(",")), qPrintable(recording.events.join(",")));
        if (seen.ends == "no tick" && shipped.endCodes() == QList<int>({769}) &&
            seen.message == AppActionController::translate("BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL") +
                                "\n" +
                                AppActionController::translate("QT_QJ_ADD_NOT_ADDED")
                                    .replace("%1", "1")
                                    .replace("%2", "film.mkv") &&
            seen.listed == QStringList({"a note.txt"}))
            status = 0;
    }
    if (status == 0)
        std::printf("ok\n");
    return status;
}
QX_TEST_CHILD(VaultAddTooSmallChild, tooSmallChild)

// A drive of 4 MiB: a small file, one of 64 MiB and another small one
// dropped together. The add ends at the big one: the last small one,
// which would fit, is never tried, and the message names both. Numbered:
// the engine takes a drop's items in the order of their names.
int smallBigSmallChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kSmallDrive, 0755) != 0 ||
        ::mount("none", kSmallDrive, "tmpfs", 0, "size=4m,mode=0755") != 0)
        return cannotMount("a small drive");
    const QString source = QDir::homePath() + "/three sizes";
    if (!writeFile(source + "/1 first.txt", "twenty-one bytes long") ||
        !writeFile(source + "/2 big.bin", QByteArray()) ||
        !writeFile(source + "/3 last.txt", "twenty-six bytes, it fits"))
        return failed("no source");
    QFile::resize(source + "/2 big.bin", 64 << 20);
    int status = 1;
    {
        ShippedWindow shipped(QString(kSmallDrive) + "/key", "Sizes");
        if (!shipped.ready() || !shipped.edition())
            return failed("the shipped vault did not open");
        Recording recording;
        const Seen seen = addAndSee(shipped,
                                    {QUrl::fromLocalFile(source + "/1 first.txt"),
                                     QUrl::fromLocalFile(source + "/2 big.bin"),
                                     QUrl::fromLocalFile(source + "/3 last.txt")},
                                    recording);
        const QString expected = AppActionController::translate("BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL") +
                                 "\n" +
                                 AppActionController::translate("QT_QJ_ADD_NOT_ADDED")
                                     .replace("%1", "2")
                                     .replace("%2", "2 big.bin, 3 last.txt");
        std::printf("%s; \"%s\"; listed %s; events %s\n", qPrintable(seen.ends), qPrintable(seen.message),
                    qPrintable(seen.listed.join(",")), qPrintable(recording.events.join(",")));
        // addAndSee compared the list with the vault (a difference is added
        // to what it lists).
        if (seen.ends == "no tick" && shipped.endCodes() == QList<int>({769}) && seen.message == expected &&
            seen.listed == QStringList({"1 first.txt"}))
            status = 0;
    }
    if (status == 0)
        std::printf("ok\n");
    return status;
}
QX_TEST_CHILD(VaultAddSmallBigSmallChild, smallBigSmallChild)

const char* const kReadOnlyDrive = "/mnt/QXKEY";

// The vault opened on a drive, which is then remounted read-only.
int readOnlyChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kReadOnlyDrive, 0755) != 0 ||
        ::mount("none", kReadOnlyDrive, "tmpfs", 0, "size=64m,mode=0755") != 0)
        return cannotMount("a drive");
    const QString source = QDir::homePath() + "/ro source";
    if (!writeFile(source + "/letter.txt", "dear Anna"))
        return failed("no source");
    int status = 1;
    {
        ShippedWindow shipped(QString(kReadOnlyDrive) + "/key", "Locked");
        if (!shipped.ready())
            return failed("the vault did not open");
        // The catalogue beside them stays open for writing (a mount that holds
        // it cannot be made read-only): the folder of the vault's stored
        // contents is bound onto itself and that mount remounted read-only.
        const QString contents = QString(kReadOnlyDrive) + "/key/" +
                                 qx::branding::BrandingSingleton::getBranding()->getDataFolderName() + "/Locked/FILES";
        const QByteArray at = QFile::encodeName(contents);
        if (!QFileInfo(contents).isDir())
            return failed("no folder " + contents);
        if (::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return failed(QString("the vault's folder was not remounted read-only: ") + std::strerror(errno));
        Recording recording;
        const Seen seen = addAndSee(shipped, {QUrl::fromLocalFile(source + "/letter.txt")}, recording);
        std::printf("%s; \"%s\"; listed %s; events %s\n", qPrintable(seen.ends), qPrintable(seen.message),
                    qPrintable(seen.listed.join(",")), qPrintable(recording.events.join(",")));
        if (seen.ends == "no tick" && shipped.endCodes() == QList<int>({770}) &&
            seen.message.contains(AppActionController::translate("QT_QJ_ADD_FAILED_READ_ONLY")) &&
            seen.listed.isEmpty())
            status = 0;
    }
    if (status == 0)
        std::printf("ok\n");
    return status;
}
QX_TEST_CHILD(VaultAddReadOnlyChild, readOnlyChild)

const char* const kFullDrive = "/mnt/QXFULLKEY";

// The settings files of the shipped edition on a drive that is full: the
// writes that fail leave the files as they were.
int settingsChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kFullDrive, 0755) != 0 ||
        ::mount("none", kFullDrive, "tmpfs", 0, "size=512k,mode=0755") != 0)
        return cannotMount("a drive");
    const QString install = QString(kFullDrive) + "/key";
    qx::core::InstallPathSingleton::resetForTesting();
    QDir().mkpath(install);
    qx::branding::BrandingSingleton::init(qx::test::kShippedProductLine, install + "/MorvaneBackup.app");
    qx::core::InstallPathSingleton::setInstallPath(install, false);
    // Both stores of the vault edition, written once.
    qx::core::ProfileSettings::init("Travel");
    qx::core::ProfileSettings::setAlwaysOnTop(false);
    qx::core::ProfileSettings::setNotifierStatus(true);
    qx::core::DesktopSettings::setNotifierStatus(true);
    qx::core::DesktopSettings::setHasCreatedOnlineAccount(false);
    const QString profileFile = qx::core::ProfileSettings::fileName();
    qx::core::ProfileSettings::resetForTesting();
    qx::core::DesktopSettings::resetForTesting();
    const QString desktopFile = install + "/" +
                                qx::branding::BrandingSingleton::getBranding()->getDataFolderName() +
                                "/vaultConfig.ini";
    const QByteArray profileBefore = qx::test::readFile(profileFile);
    const QByteArray desktopBefore = qx::test::readFile(desktopFile);
    if (!profileFile.endsWith("/Travel/vaultConfig.ini") || profileBefore.isEmpty() || desktopBefore.isEmpty())
        return failed("no settings files: " + profileFile);
    // The drive filled up.
    QFile filler(QString(kFullDrive) + "/filler");
    filler.open(QIODevice::WriteOnly);
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    // Each store written again, with more than it held.
    qx::core::ProfileSettings::init("Travel");
    qx::core::ProfileSettings::setAlwaysOnTop(true);
    qx::core::ProfileSettings::setNotifierStatus(false);
    qx::core::ProfileSettings::resetForTesting();
    qx::core::DesktopSettings::setNotifierStatus(false);
    qx::core::DesktopSettings::setLastBackupDate();
    qx::core::DesktopSettings::resetForTesting();
    const QByteArray profileAfter = qx::test::readFile(profileFile);
    const QByteArray desktopAfter = qx::test::readFile(desktopFile);
    std::printf("profile settings %s, desktop settings %s; the folder holds %s\n",
                profileAfter == profileBefore ? "kept" : "changed", desktopAfter == desktopBefore ? "kept" : "changed",
                qPrintable(QDir(QFileInfo(desktopFile).path())
                               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                               .join(",")));
    if (profileAfter != profileBefore || desktopAfter != desktopBefore)
        return 1;
    // With room again the same writes land: they were tried and failed.
    QFile::remove(QString(kFullDrive) + "/filler");
    qx::core::ProfileSettings::init("Travel");
    qx::core::ProfileSettings::setAlwaysOnTop(true);
    qx::core::ProfileSettings::resetForTesting();
    qx::core::DesktopSettings::setNotifierStatus(false);
    qx::core::DesktopSettings::resetForTesting();
    if (!qx::test::readFile(profileFile).contains("alwaysOnTop=true") ||
        !qx::test::readFile(desktopFile).contains("notification=off"))
        return failed("the settings were not written with room again");
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(VaultSettingsOnAFullDriveChild, settingsChild)

} // namespace vaultaddengine

class VaultAddOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void addsInARowEndOnceEach();
    void stopAtTheFirstStoredItem();
    void anAddDuringAnotherWaitsForIt();
    void dropsDuringAnAddAreHeldThenSentInOrder();
    void aFileThatGrowsWhileItIsReadIsNamedNotAdded();
    void aDriveTooSmallSaysNotEnoughSpace();
    void notEnoughSpaceNamesTheItemsNotAdded();
    void aReadOnlyDriveSaysSo();
    void aFailedSettingsWriteKeepsTheFile();
};

void VaultAddOverEngineTest::addsInARowEndOnceEach()
{
    using namespace vaultaddengine;
    const QString home = QDir::homePath();
    QVERIFY(writeFile(home + "/three/letter.txt", "dear Anna"));
    QVERIFY(writeFile(home + "/three/photo.jpg", "jpeg"));
    QVERIFY(writeFile(home + "/three/notes/todo.txt", "milk"));
    QVERIFY(writeFile(home + "/three/card.txt", "happy birthday"));
    ShippedWindow shipped(home + "/key three", "Three");
    QVERIFY2(shipped.ready(), "the vault did not open");
    QVERIFY(shipped.edition());
    Recording recording;
    std::unique_ptr<qx::test::ModalAnswer> answer(
        new qx::test::ModalAnswer(qx::test::autoAnswerNextModal(QDialog::Accepted, 60000)));

    // On the list, on the drop box, pasted into the list, chosen in the
    // add-files dialog: each after the end of the one before.
    vaultshipped::dropOn(shipped.list()->viewport(), {QUrl::fromLocalFile(home + "/three/letter.txt")});
    QVERIFY(waitFor([&] { return recording.ends() == 1 && shipped.completed->count() >= 1; }));
    QVERIFY(waitFor([&] { return rowNames(*shipped.model) == QStringList({"letter.txt"}); }));
    vaultshipped::dropOn(shipped.window->vaultBox(), {QUrl::fromLocalFile(home + "/three/photo.jpg")});
    QVERIFY(waitFor([&] { return recording.ends() == 2 && shipped.completed->count() >= 2; }));
    QVERIFY(waitFor([&] { return rowNames(*shipped.model) == QStringList({"letter.txt", "photo.jpg"}); }));
    vaultshipped::pasteInto(shipped.list(), {QUrl::fromLocalFile(home + "/three/notes")});
    QVERIFY(waitFor([&] { return recording.ends() == 3 && shipped.completed->count() >= 3; }));
    QVERIFY(waitFor([&] {
        return rowNames(*shipped.model) == QStringList({"notes", "letter.txt", "photo.jpg"});
    }));
    // No message so far; the next modal dialog is the user's choice.
    QVERIFY2(!answer->answered(), qPrintable(answer->text()));
    answer.reset();
    bool chosen = false;
    QTimer choosing;
    QObject::connect(&choosing, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        if (dialog->directory().absolutePath() != home + "/three")
            dialog->setDirectory(home + "/three");
        // As the user does, once the dialog has read the folder (on a thread
        // of its own): a click on the file, then on the accept button.
        auto* list = dialog->findChild<QListView*>("listView");
        QModelIndex card;
        for (int row = 0; list != nullptr && row < list->model()->rowCount(list->rootIndex()); ++row)
            if (list->model()->index(row, 0, list->rootIndex()).data().toString() == "card.txt")
                card = list->model()->index(row, 0, list->rootIndex());
        if (!card.isValid() || !list->visualRect(card).isValid())
            return;
        choosing.stop();
        chosen = true;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(card).center());
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
    });
    choosing.start(20);
    qx::test::child<QPushButton>(*shipped.window, "addBtn")->click();
    QVERIFY(chosen);
    answer.reset(new qx::test::ModalAnswer(qx::test::autoAnswerNextModal(QDialog::Accepted, 60000)));
    QVERIFY(waitFor([&] { return recording.ends() == 4 && shipped.completed->count() >= 4; }));
    QVERIFY2(waitFor([&] {
                 return rowNames(*shipped.model) == QStringList({"notes", "card.txt", "letter.txt", "photo.jpg"});
             }),
             qPrintable(rowNames(*shipped.model).join(",")));
    QCoreApplication::processEvents();

    QCOMPARE(shipped.ends(), QStringList({"tick", "tick", "tick", "tick"}));
    QCOMPARE(shipped.endCodes(), QList<int>({0, 0, 0, 0}));
    QCOMPARE(recording.count("sync_end COMPLETE"), 4);
    QVERIFY2(!answer->answered(), qPrintable(answer->text()));
}

void VaultAddOverEngineTest::stopAtTheFirstStoredItem()
{
    using namespace vaultaddengine;
    const QString home = QDir::homePath();
    const QString folder = home + "/fifty";
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < 50; ++i) {
        QFile file(folder + QString("/part %1.bin").arg(i, 2, 10, QChar('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(4 << 20));
    }
    ShippedWindow shipped(home + "/key fifty", "Fifty");
    QVERIFY2(shipped.ready(), "the vault did not open");
    qx::view::PleaseWaitLockvane* wait = shipped.window->pleaseWait();
    QPushButton* stop = wait->vaultStopButton();
    QVERIFY(stop != nullptr);
    Recording recording;
    // The pop-up at each event from the add's begin to its end.
    QStringList hiddenAt;
    bool stopped = false;
    recording.onEvent = [&](const QDomElement& event, const QString& type) {
        if (shipped.completed->count() > 0 || !recording.events.contains("sync_begin"))
            return;
        if (!wait->isVisible() || !stop->isVisible())
            hiddenAt << recording.events.value(recording.events.size() - 1, type);
        if (!stopped && type == "sync_item" && event.firstChildElement("status").text() == "BACKEDUP") {
            stopped = true;
            stop->click();
        }
    };
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 60000);
    vaultshipped::dropOn(shipped.list()->viewport(), {QUrl::fromLocalFile(folder)});
    QVERIFY(waitFor([&] { return recording.ends() == 1 && shipped.completed->count() >= 1; }));
    QCoreApplication::processEvents();

    QVERIFY(stopped);
    QCOMPARE(recording.count("sync_end INTERRUPTED"), 1);
    QCOMPARE(shipped.ends(), QStringList({"no tick"}));
    QCOMPARE(shipped.endCodes(), QList<int>({qx::model::VaultAddModel::kStopped}));
    QVERIFY2(!answer.answered(), qPrintable(answer.text()));
    QVERIFY2(hiddenAt.isEmpty(), qPrintable("hidden at " + hiddenAt.join(",")));
    QVERIFY(!wait->isVisible());
    // What was stored, as the list shows it and the engine holds it.
    QVERIFY(waitFor([&] { return rowNamed(*shipped.model, "fifty").isValid(); }));
    const QString fiftyId = shipped.idOf("fifty");
    emit shipped.list()->doubleClicked(rowNamed(*shipped.model, "fifty"));
    const QStringList held = engineNames(fiftyId);
    QVERIFY(waitFor([&] { return shipped.model->getCurrentDirectory().size() == 2; }));
    QVERIFY(waitFor([&] { return sorted(rowNames(*shipped.model)) == held; }));
    QVERIFY2(held.size() < 50, qPrintable(QString::number(held.size())));
}

void VaultAddOverEngineTest::anAddDuringAnotherWaitsForIt()
{
    using namespace vaultaddengine;
    const QString home = QDir::homePath();
    QVERIFY(makeFilms(home + "/first"));
    QVERIFY(writeFile(home + "/second.txt", "the second"));
    ShippedWindow shipped(home + "/key two", "Two");
    QVERIFY2(shipped.ready(), "the vault did not open");
    Recording recording;
    // The second add, from the drop box, while the first stores its items.
    bool second = false;
    recording.onEvent = [&](const QDomElement&, const QString& type) {
        if (!second && type == "sync_item") {
            second = true;
            vaultshipped::dropOn(shipped.window->vaultBox(), {QUrl::fromLocalFile(home + "/second.txt")});
        }
    };
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 60000);
    vaultshipped::dropOn(shipped.list()->viewport(), {QUrl::fromLocalFile(home + "/first")});
    QVERIFY(waitFor([&] { return recording.ends() == 2 && shipped.completed->count() >= 2; }));
    QVERIFY(waitFor([&] { return rowNames(*shipped.model) == QStringList({"first", "second.txt"}); }));
    QCoreApplication::processEvents();

    QVERIFY(second);
    QCOMPARE(shipped.ends(), QStringList({"tick", "tick"}));
    QCOMPARE(shipped.endCodes(), QList<int>({0, 0}));
    QCOMPARE(recording.count("sync_end COMPLETE"), 2);
    // The second began after the first had ended.
    const int firstEnd = recording.events.indexOf("sync_end COMPLETE");
    QCOMPARE(recording.events.lastIndexOf("sync_begin"), firstEnd + 1);
    QVERIFY2(!answer.answered(), qPrintable(answer.text()));
    const QString firstId = shipped.idOf("first");
    QCOMPARE(engineNames(firstId), QStringList({"film 0.mkv", "film 1.mkv", "film 2.mkv", "film 3.mkv"}));
}

void VaultAddOverEngineTest::dropsDuringAnAddAreHeldThenSentInOrder()
{
    using namespace vaultaddengine;
    const QString home = QDir::homePath();
    QVERIFY(makeFilms(home + "/during"));
    QVERIFY(writeFile(home + "/on the box.txt", "dropped on the box"));
    QVERIFY(writeFile(home + "/on the list.txt", "dropped on the list"));
    ShippedWindow shipped(home + "/key during", "During");
    QVERIFY2(shipped.ready(), "the vault did not open");
    LockvaneMainWindow* window = shipped.window.data();
    // The tutorial shows, as at a vault's first opening.
    QVERIFY(window->tutorialDialog() != nullptr && window->tutorialDialog()->isVisible());
    Recording recording;
    // The stored items' addresses, in the order the engine stored them.
    QStringList stored;
    // Inside the handling of the first add's first item: that add runs (its
    // end has not been handled), whatever the engine's pace.
    bool during = false;
    bool boxTook = false;
    bool listTook = false;
    int held = -1;
    bool popupUp = false;
    bool aboutOpened = false;
    bool windowShown = false;
    recording.onEvent = [&](const QDomElement& event, const QString& type) {
        if (type == "sync_item" && event.firstChildElement("status").text() == "BACKEDUP")
            stored << QFileInfo(event.firstChildElement("uri").text().trimmed()).fileName();
        if (during || type != "sync_item")
            return;
        during = true;
        popupUp = window->pleaseWait()->isVisible();
        boxTook = qx::test::platformDrop(window->vaultBox(), {QUrl::fromLocalFile(home + "/on the box.txt")});
        listTook = qx::test::platformDrop(shipped.list()->viewport(),
                                          {QUrl::fromLocalFile(home + "/on the list.txt")});
        held = shipped.controller()->heldAdds();
        qx::test::platformClick(qx::test::child<QPushButton>(*window, "aboutBtn"));
        aboutOpened = window->aboutWidget() != nullptr;
        qx::test::platformDoubleClick(window->vaultBox());
        windowShown = window->isVisible();
    };
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 60000);
    vaultshipped::dropOn(shipped.list()->viewport(), {QUrl::fromLocalFile(home + "/during")});
    QVERIFY(waitFor([&] { return recording.ends() >= 1; }));
    QVERIFY(during);
    QVERIFY(popupUp);
    QVERIFY2(boxTook, "the drop on the box was refused");
    QVERIFY2(listTook, "the drop on the list was refused");
    QCOMPARE(held, 2);
    QVERIFY2(!aboutOpened, "the about button was clicked during the add");
    QVERIFY2(windowShown, "the drop box's double click hid the window during the add");
    QVERIFY(waitFor([&] { return recording.ends() == 3 && shipped.completed->count() >= 3; }));
    QVERIFY(waitFor([&] {
        return rowNames(*shipped.model) == QStringList({"during", "on the box.txt", "on the list.txt"});
    }));
    QCoreApplication::processEvents();

    QCOMPARE(shipped.ends(), QStringList({"tick", "tick", "tick"}));
    QCOMPARE(shipped.endCodes(), QList<int>({0, 0, 0}));
    // Each held add began after the one before it had ended, in the order
    // they were dropped.
    QCOMPARE(recording.count("sync_end COMPLETE"), 3);
    const QStringList runs = recording.events.filter(QRegularExpression("^sync_(begin|end)"));
    QCOMPARE(runs, QStringList({"sync_begin", "sync_end COMPLETE", "sync_begin", "sync_end COMPLETE", "sync_begin",
                                "sync_end COMPLETE"}));
    QCOMPARE(stored.mid(stored.size() - 2), QStringList({"on the box.txt", "on the list.txt"}));
    QVERIFY2(!answer.answered(), qPrintable(answer.text()));
    QCOMPARE(engineNames(shipped.idOf("during")), QStringList({"film 0.mkv", "film 1.mkv", "film 2.mkv", "film 3.mkv"}));
}

void VaultAddOverEngineTest::aFileThatGrowsWhileItIsReadIsNamedNotAdded()
{
    using namespace vaultaddengine;
    const QString home = QDir::homePath();
    QVERIFY(writeFile(home + "/moving/log.txt", QByteArray(3 * 131072, 'l')));
    QVERIFY(writeFile(home + "/moving/note.txt", "a note"));
    ShippedWindow shipped(home + "/key moving", "Moving");
    QVERIFY2(shipped.ready(), "the vault did not open");
    struct Hook {
        Hook()
        {
            qx::dao::Conveyor::setReadHook([this](const boost::filesystem::path& source, std::uint64_t) {
                if (source.filename() != "log.txt" || grown)
                    return;
                grown = true;
                QFile file(QString::fromStdString(source.string()));
                if (file.open(QIODevice::Append))
                    file.write("one more line\n");
            });
        }
        ~Hook() { qx::dao::Conveyor::setReadHook(qx::dao::Conveyor::ReadHook()); }
        std::atomic<bool> grown{false};
    } hook;
    Recording recording;
    const Seen seen = addAndSee(
        shipped, {QUrl::fromLocalFile(home + "/moving/log.txt"), QUrl::fromLocalFile(home + "/moving/note.txt")},
        recording);
    QVERIFY(hook.grown);
    QCOMPARE(seen.ends, QString("no tick"));
    QCOMPARE(shipped.endCodes(), QList<int>({int(qx::model::VaultAddModel::kFailed)}));
    const QString notAdded = AppActionController::translate("QT_QJ_ADD_NOT_ADDED")
                                 .replace(QLatin1String("%1"), QString::number(1))
                                 .replace(QLatin1String("%2"), QString("log.txt"));
    QVERIFY2(seen.message.contains(notAdded), qPrintable(seen.message));
    QCOMPARE(seen.listed, QStringList({"note.txt"}));
    QVERIFY2(recording.events.contains("sync_item ERROR"), qPrintable(recording.events.join(",")));
}

void VaultAddOverEngineTest::aDriveTooSmallSaysNotEnoughSpace()
{
    using namespace vaultaddengine;
    qx::test::expectChildPasses("VaultAddTooSmallChild");
}

void VaultAddOverEngineTest::notEnoughSpaceNamesTheItemsNotAdded()
{
    using namespace vaultaddengine;
    qx::test::expectChildPasses("VaultAddSmallBigSmallChild");
}

void VaultAddOverEngineTest::aReadOnlyDriveSaysSo()
{
    using namespace vaultaddengine;
    qx::test::expectChildPasses("VaultAddReadOnlyChild");
}

void VaultAddOverEngineTest::aFailedSettingsWriteKeepsTheFile()
{
    using namespace vaultaddengine;
    qx::test::expectChildPasses("VaultSettingsOnAFullDriveChild");
}

QX_TEST_CLASS(VaultAddOverEngineTest)
#include "VaultAddOverEngineTest.moc"
