// ctest-label: engine
// The settings window over the real libqxBackup, in this run's fresh HOME:
// a folder checked in the tree brings the engine's estimate into the panel;
// Apply, then the options saved and read back: the target, the filters and
// a stored size the sliders cannot show. And with the install folder on a
// small tmpfs (a private mount namespace): a small folder shows "normal", a
// larger one "red" with Apply off.
#include "engine/OverEngine.h"
#include "support/QxTest.h"

#include "core/BackupActionController.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "view/frame/TreeViewWidget.h"
#include "view/settings/AdvancedOptionsWidgetWindow.h"
#include "view/settings/AdvancedSettingsWidget.h"

#include <QDir>
#include <QDomElement>
#include <QDomNodeList>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <qxBackup.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using qx::core::BackupActionController;
using qx::model::BackupOptionsModel;
using qx::model::BackupProfileModel;
using qx::view::AdvancedOptionsWidgetWindow;

namespace settingswindoweng {

const int kWindowWaitMs = 60000;

// "" or what went wrong: a new profile of that name, open in the engine and
// read into `profile`.
QString openProfile(const QString& name, BackupProfileModel& profile)
{
    const QSharedPointer<BackupActionController> controller = BackupActionController::getInstance();
    bool loaded = false;
    QObject context;
    QObject::connect(controller.data(), &BackupActionController::signal_requestProcessed, &context,
                     [&](qx::core::lastRequestType_t kind, qx::core::RequestResult) {
                         loaded = loaded || kind == qx::core::REQ_PROFILE_LOADED;
                     });
    const std::wstring wide = name.toStdWString();
    const QString made = QString::fromWCharArray(qxBackup_CreateProfile(wide.c_str(), L"", nullptr));
    if (made != "SUCCESS")
        return "the profile was not made: " + made;
    qxBackup_SetCurrentProfile(wide.c_str(), L"");
    if (!QTest::qWaitFor([&] { return loaded; }, kWindowWaitMs))
        return "the profile was not loaded";
    // A new profile backs up the home folder: nothing chosen yet.
    qxBackup_OptionsClearTargets(L"FILE", L"LOCAL");
    const std::wstring document = qxBackup_ReadProfile(nullptr);
    if (!QString::fromWCharArray(qxBackup_UpdateCurrentProfile(document.c_str())).isEmpty())
        return "the targets were not cleared";
    if (!controller->readProfile(name, profile, true))
        return "the profile was not read";
    return QString();
}

// The texts of the current rule's targets, one a line.
QString windowTargetsOf(const BackupOptionsModel& options)
{
    QStringList texts;
    const QDomNodeList list = options.getTargets();
    for (int i = 0; i < list.count(); ++i)
        texts << list.at(i).toElement().text();
    return texts.join('\n');
}

// The window over the profile's LOCAL rule, as its openers prepare it.
std::unique_ptr<AdvancedOptionsWidgetWindow> openWindow(const QSharedPointer<BackupProfileModel>& profile)
{
    std::unique_ptr<AdvancedOptionsWidgetWindow> window(new AdvancedOptionsWidgetWindow(profile, nullptr));
    profile->getOptionModel()->selectSyncRuleLocation(qx::model::LOCAL);
    window->getAdvancedSettingWidget()->updateTabList(qx::model::LOCAL);
    window->show();
    return window;
}

// Checks the folder in the window's tree; "" or what went wrong.
QString checkFolder(AdvancedOptionsWidgetWindow& window, const QString& folder)
{
    qx::view::TreeViewWidget& view = *window.getAdvancedSettingWidget()->treeView();
    const QModelIndex row = qx::test::openAlong(view, folder.split('/', Qt::SkipEmptyParts));
    if (!row.isValid())
        return "the folder is not in the tree: " + folder;
    qx::test::clickCheckBox(view, row);
    if (!QTest::qWaitFor([&] { return row.data(Qt::CheckStateRole).toInt() == Qt::Checked; }, kWindowWaitMs))
        return "the folder was not checked";
    return QString();
}

// The bar's look once the estimate of `mib` whole MiB arrived.
QString colourAfterEstimate(AdvancedOptionsWidgetWindow& window, int mib)
{
    QLabel* size = window.findChild<QLabel*>("requiredSize");
    if (!QTest::qWaitFor([&] { return size->text() == QString::number(mib); }, kWindowWaitMs))
        return "estimate " + size->text();
    return window.findChild<QProgressBar*>("requierementSpaceProgressBar")->property("color").toString();
}

const char* const kWindowDrive = "/mnt/QXSETTINGS";

int windowFail(const QString& what)
{
    std::printf("%s\n", what.toLocal8Bit().constData());
    return 1;
}

// Runs in a mount namespace of its own: the install folder on a 6 MiB
// tmpfs; a folder of 2 MiB fits, one of 9 MiB does not.
int smallDriveChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kWindowDrive, 0755) != 0 ||
        ::mount("none", kWindowDrive, "tmpfs", 0, "size=6m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return qx::test::kNoMounts;
    }
    QTemporaryDir root(QDir::homePath() + "/settings-drive-XXXXXX");
    const QString base = QDir(root.path()).canonicalPath();
    if (!qx::test::writeFile(base + "/small/a.txt", QByteArray(2 << 20, 's')) ||
        !qx::test::writeFile(base + "/large/b.txt", QByteArray(9 << 20, 'l')))
        return windowFail("cannot write the sources");
    if (!qx::test::startOn(kWindowDrive))
        return windowFail("the engine did not start on the tmpfs");
    const QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    QString problem = openProfile("drive", *profile);
    if (!problem.isEmpty())
        return windowFail(problem);
    std::unique_ptr<AdvancedOptionsWidgetWindow> window = openWindow(profile);
    QPushButton* apply = window->findChild<QPushButton*>("okButton");
    if (!(problem = checkFolder(*window, base + "/small")).isEmpty())
        return windowFail(problem);
    QString colour = colourAfterEstimate(*window, 2);
    if (colour != "normal" || !apply->isEnabled())
        return windowFail("the small folder: " + colour);
    if (!(problem = checkFolder(*window, base + "/large")).isEmpty())
        return windowFail(problem);
    colour = colourAfterEstimate(*window, 11);
    if (colour != "red" || apply->isEnabled() || window->findChild<QLabel*>("SizeErrorLabel")->isHidden())
        return windowFail("both folders: " + colour);
    window.reset();
    qx::test::stop();
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(SettingsSmallDriveChild, smallDriveChild)

} // namespace settingswindoweng

class SettingsWindowOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup();
    void estimateApplyAndReadBack();
    void estimateAgainstASmallDrive();
};

void SettingsWindowOverEngineTest::cleanup()
{
    qx::test::stop();
    qxBackup_ClearLastError();
}

void SettingsWindowOverEngineTest::estimateApplyAndReadBack()
{
    QTemporaryDir root(QDir::homePath() + "/settings-window-XXXXXX");
    const QString base = QDir(root.path()).canonicalPath();
    // Two files below the size filter's 2,000,000 bytes: 3 MiB together.
    QVERIFY(qx::test::writeFile(base + "/source/Letters/one.txt", QByteArray(3 << 19, 'a')));
    QVERIFY(qx::test::writeFile(base + "/source/Letters/two.txt", QByteArray(3 << 19, 'b')));
    QVERIFY(qx::test::writeFile(base + "/source/Music/song.txt", QByteArray(512, 'm')));
    QVERIFY(qx::test::startOn(base + "/data"));
    const QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    QString problem = settingswindoweng::openProfile("settings", *profile);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QSharedPointer<BackupOptionsModel> options = profile->getOptionModel();
    options->selectSyncRuleLocation(qx::model::LOCAL);
    // Stored values the controls cannot show.
    options->selectSizeFilter(true, false, "2000000", "");
    options->selectRelativeDateFilter(true, "3");

    std::unique_ptr<AdvancedOptionsWidgetWindow> window = settingswindoweng::openWindow(profile);
    problem = settingswindoweng::checkFolder(*window, base + "/source/Letters");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(settingswindoweng::colourAfterEstimate(*window, 3), QString("normal"));
    QPushButton* apply = window->findChild<QPushButton*>("okButton");
    QVERIFY(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(window->result(), int(QDialog::Accepted));
    BackupActionController::getInstance()->saveOptions(profile, true);

    BackupProfileModel stored;
    QVERIFY(BackupActionController::getInstance()->readProfile("settings", stored, true));
    const QSharedPointer<BackupOptionsModel> read = stored.getOptionModel();
    read->selectSyncRuleLocation(qx::model::LOCAL);
    QVERIFY2(settingswindoweng::windowTargetsOf(*read).contains(base + "/source/Letters"),
             qPrintable(settingswindoweng::windowTargetsOf(*read)));
    QVERIFY(read->isSizeFilterSelected());
    QCOMPARE(read->getSizeFilter(), QString("2000000"));
    QVERIFY(read->isRelativeDateFilterSelected());
    QCOMPARE(read->getRelativeDateFilter(), QString("3"));
}

void SettingsWindowOverEngineTest::estimateAgainstASmallDrive()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("SettingsSmallDriveChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(SettingsWindowOverEngineTest)
#include "SettingsWindowOverEngineTest.moc"
