// ctest-label: engine
// Damaged vaults over the real libqxBackup, as the shipped program runs them
// (its edition from its product line, the vaults in its data folder):
// - a catalogue deleted, emptied or cut beside the contents it named: the
//   login shows the damage in words with the catalogue's path, the login
//   page comes back (the program does not quit) and the catalogue is as it
//   was;
// - a vault whose settings file is damaged, and (in a child that drops
//   root, as root reads everything) one whose folder cannot be read: listed
//   at login, marked, never the creation page; chosen, the page says why
//   and Login shows the reason with the path;
// - a restore of a vault file whose stored content was changed, cut or
//   grown ends with the failure report and writes nothing where it would go;
// - a folder row made its own parent: the vault opens and the folder damage
//   shows once, after the main window.
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "controller/LockvaneController.h"
#include "controller/MainControllerLockvane.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/ProfileSettings.h"
#include "engine/OverEngine.h"
#include "engine/VaultOverEngine.h"
#include "model/BackupProfileModel.h"
#include "model/FileListModelLockvane.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "support/ViewSupport.h"
#include "vault/VaultRows.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/LockvaneLoginWindow.h"
#include "view/frame/MessageDialog.h"
#include "view/vault/LockvaneMainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using qx::controller::MainControllerLockvane;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::model::FileListModelLockvane;
using qx::test::waitFor;
using qx::test::writeFile;
using qx::view::LockvaneLoginWindow;

namespace vaultdamage {

QString said(const char* key)
{
    return AppActionController::translate(QLatin1String(key));
}

QString install()
{
    return QDir::homePath() + "/drive";
}

// The vault's own folder in the edition's data folder.
QString vaultFolder(const QString& name)
{
    QDirIterator it(install(), {"qxOptions.xml"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.dir().dirName() == name)
            return file.dir().path();
    }
    return QString();
}

// A message's text without the zero-width spaces that let its path break.
QString shownText(const qx::test::ModalAnswer& answer)
{
    return answer.text().remove(QChar(0x200B));
}

bool fail(const QString& why)
{
    std::printf("%s\n", qPrintable(why));
    std::fflush(stdout);
    return false;
}

// Creates the vault with kVaultPassword and opens it (the engine runs).
QSharedPointer<qx::model::BackupProfileModel> createAndOpen(const QString& name)
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    bool created = false;
    bool loaded = false;
    QObject context;
    QObject::connect(c.data(), &BackupActionController::signal_requestProcessed, &context,
                     [&](qx::core::lastRequestType_t kind, qx::core::RequestResult result) {
                         if (kind == qx::core::REQ_CREATE_PROFILE)
                             created = !result.isError();
                         else if (kind == qx::core::REQ_PROFILE_LOADED)
                             loaded = true;
                     });
    QSharedPointer<qx::model::BackupProfileModel> vault(new qx::model::BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName(name);
    vault->setProfilePassword1(qx::test::kVaultPassword);
    c->createProfile(vault);
    if (!created)
        return {};
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
    if (!c->setCurrentProfile(name, qx::test::kVaultPassword) || !waitFor([&] { return loaded; }))
        return {};
    return vault;
}

// Adds the files (or folders) to the open vault's folder; true when the add
// ended well.
bool addToVault(const QSharedPointer<qx::model::BackupProfileModel>& vault, const QList<QUrl>& urls)
{
    MainControllerLockvane controller(vault);
    const QSharedPointer<FileListModelLockvane> model = controller.getFileListModel();
    if (!waitFor([&] { return model->getCurrentDirectory().size() == 1; }))
        return fail("the vault's folder was not entered");
    QSignalSpy added(&controller, &MainControllerLockvane::signal_dropCompleted);
    controller.slot_addFilesToVault(model->currentId(), urls);
    return (waitFor([&] { return added.count() == 1; }) && added.at(0).at(0).toBool()) ||
           fail("the add did not end well");
}

bool logOff()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    QSignalSpy off(c.data(), &BackupActionController::signal_loggedOff);
    return (c->logOffCurrentProfile() && waitFor([&] { return off.count() == 1; })) || fail("no log-off");
}

// A vault made, holding the source's files, and closed again.
bool closedVaultHolding(const QString& name, const QList<QUrl>& urls)
{
    const QSharedPointer<qx::model::BackupProfileModel> vault = createAndOpen(name);
    return (!vault.isNull() || fail("the vault " + name + " did not open")) && addToVault(vault, urls) && logOff();
}

// The engine started as the shipped edition on the install folder.
bool startShipped()
{
    qx::core::ActionControllerLazyFactory::reset();
    qx::core::InstallPathSingleton::resetForTesting();
    QDir().mkpath(install());
    return qx::test::startAsEditionOn(install(), qx::test::kShippedProductLine, install() + "/MorvaneBackup.app") ||
           fail("the engine did not start");
}

void stopShipped()
{
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    qx::core::ProfileSettings::resetForTesting();
    qx::test::stop();
}

// The login page's vault list entry of that text, chosen; false without one.
bool choose(qx::view::LockvaneLoginWidget& page, const QString& text)
{
    QComboBox* list = page.findChild<QComboBox*>("vaultList");
    const int at = list == nullptr ? -1 : list->findText(text);
    if (at < 0)
        return false;
    list->setCurrentIndex(at);
    return true;
}

QString entries(qx::view::LockvaneLoginWidget& page)
{
    QComboBox* list = page.findChild<QComboBox*>("vaultList");
    QStringList texts;
    for (int i = 0; list != nullptr && i < list->count(); ++i)
        texts << list->itemText(i);
    return texts.join('|');
}

// The damaged vault is listed, marked, and says why when chosen; Login
// shows the reason with the path and leaves the page as it is.
bool listedAndSaysWhy(const QString& name, const char* reasonKey, const QString& path)
{
    LockvaneLoginWindow window;
    window.show();
    qx::view::LockvaneLoginWidget* page = window.loginPage();
    if (page == nullptr || window.widget().data() != page)
        return fail("no login page over the damaged vault " + name + ", but " +
                    (window.widget().isNull() ? QString("none") : window.widget()->metaObject()->className()));
    const QString marked = said("QT_QJ_DAMAGE_VAULT_LISTED").arg(name);
    QComboBox* list = page->findChild<QComboBox*>("vaultList");
    if (!choose(*page, name) || list->currentData(Qt::ToolTipRole).toString() != marked ||
        list->itemIcon(list->currentIndex()).isNull())
        return fail("the vault is not listed as damaged: " + entries(*page));
    const QString reason = said(reasonKey).arg(name);
    QLabel* line = qx::test::child<QLabel>(*page, "passwordErrorMsg");
    QLineEdit* password = qx::test::child<QLineEdit>(*page, "passwordLineEdit");
    if (!line->isVisibleTo(page) || line->text() != reason || password->isEnabled())
        return fail("choosing it does not say why: \"" + line->text() + "\"");
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    qx::test::child<QPushButton>(*page, "loginBtn")->click();
    if (!waitFor([&] { return answer.answered(); }))
        return fail("Login showed no message");
    if (!answer.text().contains(reason) || !shownText(answer).contains(said("QT_QJ_DAMAGE_PATH").arg(path)))
        return fail("the message does not say why with the path " + path + ": " + answer.text());
    if (window.loginPage() != page || window.widget().data() != page || window.createPage() != nullptr)
        return fail("the login page was left");
    return true;
}

// --- The folder that cannot be read, in a child without root.

int unreadableChild(int, char**)
{
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
        fail("cannot drop root");
        return 1;
    }
    if (!startShipped())
        return 1;
    const bool passed = listedAndSaysWhy("Locked", "QT_QJ_DAMAGE_VAULT_PERMISSION", qgetenv("QX_LOCKED_FOLDER"));
    stopShipped();
    if (!passed)
        return 1;
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(VaultUnreadableChild, unreadableChild)

} // namespace vaultdamage

using namespace vaultdamage;

class VaultDamageOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup();
    void aDamagedCatalogueIsShownWithItsPathAndTheLoginPageComesBack();
    void aDamagedSettingsFileIsListedAndSaysWhy();
    void aVaultFolderThatCannotBeReadIsListedAndSaysWhy();
    void aRestoreOfADamagedContentEndsWithTheFailureReport_data();
    void aRestoreOfADamagedContentEndsWithTheFailureReport();
    void folderDamageIsShownOnceAfterLogin();
};

void VaultDamageOverEngineTest::cleanup()
{
    MainControllerLockvane::setFolderChooserForTesting(nullptr);
    stopShipped();
    QDir(install()).removeRecursively();
}

void VaultDamageOverEngineTest::aDamagedCatalogueIsShownWithItsPathAndTheLoginPageComesBack()
{
    const QString source = QDir::homePath() + "/source";
    QVERIFY(writeFile(source + "/letter.txt", "a letter"));
    QVERIFY(startShipped());
    const struct {
        const char* vault;
        const char* reasonKey;
        std::function<void(const QString&)> damage;
    } cases[] = {
        {"Deleted", "QT_QJ_DAMAGE_CATALOGUE_MISSING", [](const QString& db) { QFile::remove(db); }},
        {"Emptied", "QT_QJ_DAMAGE_CATALOGUE_EMPTY", [](const QString& db) { QFile(db).resize(0); }},
        {"Cut", "QT_QJ_DAMAGE_CATALOGUE_CUT", [](const QString& db) { QFile(db).resize(QFile(db).size() / 2); }},
    };
    for (const auto& c : cases)
        QVERIFY2(closedVaultHolding(c.vault, {QUrl::fromLocalFile(source + "/letter.txt")}), c.vault);
    for (const auto& c : cases) {
        const QString catalogue = vaultFolder(c.vault) + "/database.db";
        c.damage(catalogue);
        const bool existed = QFile::exists(catalogue);
        const QByteArray before = existed ? qx::test::readFile(catalogue) : QByteArray();

        LockvaneLoginWindow window;
        window.show();
        qx::view::LockvaneLoginWidget* page = window.loginPage();
        QVERIFY2(page != nullptr, c.vault);
        QVERIFY2(choose(*page, c.vault), qPrintable(entries(*page)));
        qx::test::child<QLineEdit>(*page, "passwordLineEdit")->setText(qx::test::kVaultPassword);
        qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
        qx::test::child<QPushButton>(*page, "loginBtn")->click();
        QVERIFY2(waitFor([&] { return answer.answered(); }), c.vault);
        QVERIFY2(answer.text().contains(said(c.reasonKey)), qPrintable(answer.text()));
        QVERIFY2(shownText(answer).contains(said("QT_QJ_DAMAGE_PATH").arg(catalogue)), qPrintable(answer.text()));
        QVERIFY2(!answer.text().contains(said("QT_BCK_ERROR_LOADING_DLL")), qPrintable(answer.text()));
        // The login page again, a new one, listing the vaults; nothing
        // written into the catalogue, no password kept.
        QVERIFY2(waitFor([&] { return window.loginPage() != nullptr && window.loginPage() != page; }), c.vault);
        QCOMPARE(window.widget().data(), static_cast<QWidget*>(window.loginPage()));
        QVERIFY(entries(*window.loginPage()).contains(c.vault));
        QVERIFY(qx::model::ModelLazyFactory::getLoginProfileModel()->getTypedPassword().isEmpty());
        QCOMPARE(QFile::exists(catalogue), existed);
        if (existed)
            QCOMPARE(qx::test::readFile(catalogue), before);
    }
}

void VaultDamageOverEngineTest::aDamagedSettingsFileIsListedAndSaysWhy()
{
    QVERIFY(startShipped());
    QVERIFY(!createAndOpen("Broken").isNull());
    QVERIFY(logOff());
    const QString settings = vaultFolder("Broken") + "/qxOptions.xml";
    QVERIFY(writeFile(settings, "<profile><profileinfo"));
    // The only vault, damaged: the login page, not the creation page.
    QVERIFY(listedAndSaysWhy("Broken", "QT_QJ_DAMAGE_VAULT_SETTINGS", settings));
}

void VaultDamageOverEngineTest::aVaultFolderThatCannotBeReadIsListedAndSaysWhy()
{
    if (::geteuid() != 0)
        QSKIP("the child drops root to find a folder it cannot read");
    QVERIFY(startShipped());
    QVERIFY(!createAndOpen("Locked").isNull());
    QVERIFY(logOff());
    const QString locked = vaultFolder("Locked");
    QVERIFY(!locked.isEmpty());
    stopShipped();
    // The test's whole tree becomes the unprivileged user's, the vault's
    // folder closed to it.
    const QByteArray root = QFile::encodeName(qx::test::scratchRoot());
    QProcess chown;
    chown.start("chown", {"-R", "65534:65534", QString::fromLocal8Bit(root)});
    QVERIFY(chown.waitForFinished(60000) && chown.exitCode() == 0);
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);

    QProcess child;
    QProcessEnvironment environment = qx::test::childEnvironment("VaultUnreadableChild");
    environment.insert("QX_LOCKED_FOLDER", locked);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(90000);
    if (!ended)
        child.kill();
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    const QString said = QString::fromLocal8Bit(child.readAll()).trimmed();
    QVERIFY2(ended && child.exitCode() == 0 && said.endsWith("ok"), qPrintable(said));
}

void VaultDamageOverEngineTest::aRestoreOfADamagedContentEndsWithTheFailureReport_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("grown");
    QTest::addColumn<bool>("byteChanged");
    // A changed byte deciphers, but not into its digest; a length that is no
    // whole number of the cipher's chunks does not decipher at all.
    QTest::newRow("a byte changed") << 0 << 0 << true;
    QTest::newRow("the last byte cut") << 1 << 0 << false;
    QTest::newRow("grown by 17 bytes") << 0 << 17 << false;
}

void VaultDamageOverEngineTest::aRestoreOfADamagedContentEndsWithTheFailureReport()
{
    QFETCH(int, cut);
    QFETCH(int, grown);
    QFETCH(bool, byteChanged);
    const QString source = QDir::homePath() + "/source";
    QVERIFY(writeFile(source + "/tax.txt", QByteArray(5000, 't')));
    QVERIFY(startShipped());
    QVERIFY(closedVaultHolding("Hurt", {QUrl::fromLocalFile(source + "/tax.txt")}));
    const QString stored = vaultFolder("Hurt") + "/FILES/00000000/1";
    QByteArray bytes = qx::test::readFile(stored);
    QVERIFY(!bytes.isEmpty());
    if (byteChanged)
        bytes[bytes.size() / 2] = bytes.at(bytes.size() / 2) ^ 0x20;
    bytes.chop(cut);
    bytes.append(QByteArray(grown, 'x'));
    QVERIFY(writeFile(stored, bytes));

    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    bool loaded = false;
    QObject context;
    QObject::connect(c.data(), &BackupActionController::signal_requestProcessed, &context,
                     [&](qx::core::lastRequestType_t kind, qx::core::RequestResult) {
                         loaded = loaded || kind == qx::core::REQ_PROFILE_LOADED;
                     });
    QSharedPointer<qx::model::BackupProfileModel> vault(new qx::model::BackupProfileModel);
    QVERIFY(c->readProfile("Hurt", *vault, false));
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
    QVERIFY(c->setCurrentProfile("Hurt", qx::test::kVaultPassword));
    QVERIFY(waitFor([&] { return loaded; }));

    MainControllerLockvane controller(vault);
    const QSharedPointer<FileListModelLockvane> model = controller.getFileListModel();
    QVERIFY(waitFor([&] { return model->getCurrentDirectory().size() == 1; }));
    QVERIFY(waitFor([&] { return vaultlist::rowNamed(*model, "tax.txt").isValid(); }));
    const QString into = QDir::homePath() + "/restored";
    QVERIFY(QDir().mkpath(into));
    static QString s_into;
    s_into = into;
    MainControllerLockvane::setFolderChooserForTesting([](QWidget*, const QString&) { return s_into; });
    model->slot_filesListSelected({vaultlist::rowNamed(*model, "tax.txt")});
    QSignalSpy hidden(&controller, &MainControllerLockvane::signal_hidePleaseWait);
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 60000);
    controller.slot_actionRightClickRestore();
    QVERIFY(waitFor([&] { return answer.answered(); }));
    QCOMPARE(answer.text(),
             said("QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR") + "\n" +
                 said("QT_QJ_RESTORE_NOT_RESTORED").replace("%1", "1").replace("%2", "tax.txt") + "\n" +
                 said("QT_QJ_RESTORE_FAILED_DAMAGED"));
    QVERIFY(hidden.count() >= 1);
    QVERIFY2(!QFile::exists(into + "/tax.txt"), "a damaged content was written out");
}

void VaultDamageOverEngineTest::folderDamageIsShownOnceAfterLogin()
{
    const QString source = QDir::homePath() + "/source";
    QVERIFY(writeFile(source + "/trips/2026/plan.txt", "a plan"));
    QVERIFY(startShipped());
    QVERIFY(closedVaultHolding("Looped", {QUrl::fromLocalFile(source + "/trips")}));
    const QString catalogue = vaultFolder("Looped") + "/database.db";
    {
        // The deepest folder row (the one without child folders) made its
        // own parent.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(catalogue).constData(), &db), SQLITE_OK);
        const char* loop = "UPDATE folder SET parentId=id WHERE id=(SELECT MAX(id) FROM folder "
                           "WHERE id NOT IN (SELECT parentId FROM folder WHERE parentId IS NOT NULL));";
        const int rc = sqlite3_exec(db, loop, nullptr, nullptr, nullptr);
        const int changed = sqlite3_changes(db);
        sqlite3_close(db);
        QCOMPARE(rc, SQLITE_OK);
        QCOMPARE(changed, 1);
    }

    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    bool loaded = false;
    QObject context;
    QObject::connect(c.data(), &BackupActionController::signal_requestProcessed, &context,
                     [&](qx::core::lastRequestType_t kind, qx::core::RequestResult) {
                         loaded = loaded || kind == qx::core::REQ_PROFILE_LOADED;
                     });
    QSignalSpy heard(c.data(), &BackupActionController::signal_folderDamageHeard);
    QSharedPointer<qx::model::BackupProfileModel> vault(new qx::model::BackupProfileModel);
    QVERIFY(c->readProfile("Looped", *vault, false));
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
    qx::model::ModelLazyFactory::getLoginProfileModel()->passwordVerifier().set(qx::test::kVaultPassword);
    QVERIFY(c->setCurrentProfile("Looped", qx::test::kVaultPassword));
    QVERIFY(waitFor([&] { return loaded && heard.count() == 1; }));

    // The main window of the shipped flow opens the vault, then the damage
    // shows, once.
    // Each message counted once, however many ticks it takes to close;
    // every modal dialog is closed.
    int shown = 0;
    QString text;
    QList<QPointer<QDialog>> seen;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (seen.contains(dialog))
                return;
            seen << dialog;
            // The main window's tutorial is no message.
            if (auto* message = qobject_cast<qx::view::MessageDialog*>(dialog)) {
                ++shown;
                text = message->label()->text();
            }
            dialog->done(QDialog::Accepted);
        }
    });
    answering.start(20);
    std::unique_ptr<qx::controller::LockvaneController> flow(new qx::controller::LockvaneController);
    flow->openMainScreen();
    QVERIFY(flow->mainWindow() != nullptr);
    QVERIFY(waitFor([&] { return shown == 1; }));
    QVERIFY2(text.contains(said("QT_QJ_DAMAGE_FOLDERS_ONE")), qPrintable(text));
    QVERIFY2(text.contains(said("QT_QJ_DAMAGE_FOLDERS_OPENED")), qPrintable(text));
    QVERIFY2(text.remove(QChar(0x200B)).contains(said("QT_QJ_DAMAGE_PATH").arg(catalogue)), qPrintable(text));
    // Shown again, the window brings no second message.
    flow->openMainScreen();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(shown, 1);
    QVERIFY(c->takeFolderDamage().isNull());
    auto* window = qobject_cast<qx::view::LockvaneMainWindow*>(flow->mainWindow());
    QVERIFY(window != nullptr);
    const QSharedPointer<FileListModelLockvane> list = window->mainController()->getFileListModel();
    QVERIFY2(waitFor([&] { return vaultlist::rowNamed(*list, "trips").isValid(); }), "the vault did not open");
    flow.reset();
}

QX_TEST_CLASS(VaultDamageOverEngineTest)
#include "VaultDamageOverEngineTest.moc"
