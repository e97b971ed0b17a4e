// The install folder over fake bundle trees and scripted drive lists, the
// facts of its drive, the bundle path and the temporary folders.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/DesktopBackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/PrivateTempFolder.h"
#include "fakeengine/FakeEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::InstallPathSingleton;

namespace {

// "folder|vid|flags" entries separated by ","; the folder is relative to
// root ("/" is the file system's root); flags: "s" system disk, "r" read
// only, "n" ntfs. The vid doubles as pid, serial ("S"+vid) and free space
// ("F"+vid).
std::wstring drivesAnswer(const QString& root, const QString& spec)
{
    std::wstring xml = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<drives>\n";
    // An empty spec gives a well-formed list without a drive, because empty parts are skipped.
    for (const QString& entry : spec.split(',', Qt::SkipEmptyParts)) {
        // value() answers empty text for a part that is left out, so "/|ROOT" is a writable ext4
        // drive that is no system disk.
        const QStringList f = entry.split('|');
        // A lone "/" stays as it is; joined to root it would name the temporary folder instead of
        // the file system's root.
        const QString folder = f.at(0) == "/" ? QString("/") : root + "/" + f.at(0);
        const QString vid = f.value(1);
        const QString flags = f.value(2);
        // The one vid fills four attributes: "K" gives vid K, pid K, serial SK and free space FK,
        // so a test can derive what it expects from the vid alone. The values go in without XML
        // escaping, so folders and vids must be free of characters such as "&" or quotes.
        xml += QString("    <drive path=\"%1\" name=\"N\" description=\"D\" driveType=\"REMOVABLE\" fileSystem=\"%2\" "
                       "vid=\"%3\" pid=\"%3\" serial=\"S%3\" capacity=\"100\" free=\"F%3\" isSystemDisk=\"%4\" "
                       "isWritable=\"%5\" />\n")
                   .arg(folder, flags.contains('n') ? "NTFS" : "ext4", vid,
                        flags.contains('s') ? "true" : "false", flags.contains('r') ? "false" : "true")
                   .toStdWString();
    }
    return xml + L"</drives>\n";
}

// Creates a small script with its parent folders, to stand where the program's executable would
// be. Answers false if the file cannot be opened or its permissions cannot be set.
bool makeFile(const QString& path)
{
    // The result is not looked at: if the folder could not be made, the open below fails and
    // reports it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n");
    file.close();
    // The owner's execute bit is added to the permissions the file already has, so reading and
    // writing stay as they were.
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

// The path and the drive facts live in static state behind InstallPathSingleton, so a test would
// see its predecessor's values without the resets in init and cleanup. QtTest runs these two
// around each test function, and around each row of a function that has a _data slot.
class InstallPathTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void factsAreEmptyBeforeAnyPath();
    void driveOfTheInstallFolder_data();
    void driveOfTheInstallFolder();
    void factsAreClearedWhenNoDriveHoldsTheFolder();
    void desktopEditionKeepsSystemDisks();
    void bundleIsCut();
    void outsideABundleTheExecutablesFolder();
    void aPathEndingInAColonGetsASeparator();
    void quomIsAlwaysOnItsRoot();
    void desktopDataFolderIsCreated_data();
    void desktopDataFolderIsCreated();
    void temporaryPaths();
    void drivesFromTheEngine();

  private:
    // Owned by hand: created in init and deleted in cleanup, so that each run starts with a new,
    // empty tree.
    QTemporaryDir* root_ = nullptr;
    // Expected paths are compared as plain text, so a symbolic link on the way to the temporary
    // folder has to be resolved beforehand.
    QString base_; // canonical root
};

void InstallPathTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    // Wherever this file sets both, the alias answer comes before edition::make. The tests that
    // need another edition repeat these steps after resetting the factory.
    edition::answerAlias("BACKUP");
    edition::make(QString());
    root_ = new QTemporaryDir;
    QVERIFY(root_->isValid());
    base_ = QDir(root_->path()).canonicalPath();
    // The names are meant to be confused: KEY is the beginning of KEY2 and differs from key in
    // letter case alone. "elsewhere" lies outside media, so the drives used there do not hold it.
    for (const char* folder : {"media/u/KEY/apps", "media/u/KEY2", "media/u/key", "elsewhere"})
        QVERIFY(QDir().mkpath(base_ + "/" + folder));
}

void InstallPathTest::cleanup()
{
    // Takes back the executable a test may have set, since it points into the folder that is
    // deleted below.
    InstallPathSingleton::setExecutableFileForTesting(QString());
    InstallPathSingleton::resetForTesting();
    ActionControllerLazyFactory::reset();
    delete root_;
    root_ = nullptr;
}

void InstallPathTest::factsAreEmptyBeforeAnyPath()
{
    // A drive at "/" would hold whatever folder was asked about, so the empty facts below cannot
    // come from a failed match.
    qx::fake::setAnswer("qxBackup_GetLocalDrives", drivesAnswer(base_, "/|ROOT"));
    QCOMPARE(InstallPathSingleton::getVid(), QString());
    QCOMPARE(InstallPathSingleton::getFreeSpace(), QString());
    // The getters do not compute the install folder.
    QVERIFY(qx::fake::calls("qxBackup_GetLocalDrives").empty());
}

// Both folders are relative to base_. An empty vid means that no drive is expected, and root tells
// whether the install folder is the drive's own path and not a folder below it.
void InstallPathTest::driveOfTheInstallFolder_data()
{
    QTest::addColumn<QString>("installFolder");
    QTest::addColumn<QString>("drives");
    QTest::addColumn<QString>("vid");
    QTest::addColumn<bool>("root");

    QTest::newRow("bundle at the drive's root") << "media/u/KEY" << "media/u/KEY|K" << "K" << true;
    QTest::newRow("bundle below the drive's root") << "media/u/KEY/apps" << "media/u/KEY|K" << "K" << false;
    // "media/u/KEY2" begins with the text "media/u/KEY", so a match has to end at a folder
    // boundary; a bare prefix test would answer K.
    QTest::newRow("a sibling's name is no prefix") << "media/u/KEY2" << "media/u/KEY|K" << "" << false;
    QTest::newRow("sibling listed after") << "media/u/KEY2" << "media/u/KEY|K,media/u/KEY2|K2" << "K2" << true;
    // Both media and media/u/KEY hold the folder. This row and the next differ in the order of the
    // list, which shows that the longer path wins and not the position.
    QTest::newRow("nested mounts: the deepest") << "media/u/KEY/apps" << "media|M,media/u/KEY|K" << "K" << false;
    QTest::newRow("nested mounts in the other order") << "media/u/KEY/apps" << "media/u/KEY|K,media|M" << "K"
                                                     << false;
    // This drive path already ends in its separator, unlike the others, and still has to match
    // everything below it.
    QTest::newRow("the file system's root") << "media/u/KEY/apps" << "/|R" << "R" << false;
    QTest::newRow("letter case counts") << "media/u/KEY" << "media/u/key|k" << "" << false;
    // With KEY skipped as a system disk, the match falls back to the enclosing media drive; the
    // install folder then lies below that drive's root, so root is false.
    QTest::newRow("system disk left out") << "media/u/KEY" << "media|M,media/u/KEY|K|s" << "M" << false;
    QTest::newRow("read-only drive left out") << "media/u/KEY" << "media/u/KEY|K|r" << "" << false;
    // These two rows separate the flags: "n" alone keeps the drive, and adding "r" drops it, so
    // writability decides and not the file system.
    QTest::newRow("writable ntfs drive kept") << "media/u/KEY" << "media/u/KEY|K|n" << "K" << true;
    QTest::newRow("read-only ntfs drive left out") << "media/u/KEY" << "media/u/KEY|K|nr" << "" << false;
    QTest::newRow("a drive that does not exist") << "media/u/KEY" << "gone|G" << "" << false;
}

void InstallPathTest::driveOfTheInstallFolder()
{
    QFETCH(QString, installFolder);
    QFETCH(QString, drives);
    QFETCH(QString, vid);
    QFETCH(bool, root);
    qx::fake::setAnswer("qxBackup_GetLocalDrives", drivesAnswer(base_, drives));
    const QString executable = base_ + "/" + installFolder + "/MorvaneBackup.app/Contents/MacOS/MorvaneBackup";
    QVERIFY(makeFile(executable));
    // Has to be set before getInstallPath is asked below, as the path is derived from this file.
    InstallPathSingleton::setExecutableFileForTesting(executable);

    // This call works out the path and the drive facts. The getters after it read what was stored
    // and do not compute it, so it must come first.
    QCOMPARE(InstallPathSingleton::getInstallPath(), base_ + "/" + installFolder);
    QCOMPARE(InstallPathSingleton::getVid(), vid);
    QCOMPARE(InstallPathSingleton::getPid(), vid);
    // Without a drive the serial is empty, not a bare "S"; the same holds for the free space and
    // its "F".
    QCOMPARE(InstallPathSingleton::getSerial(), vid.isEmpty() ? QString() : "S" + vid);
    QCOMPARE(InstallPathSingleton::getFreeSpace(), vid.isEmpty() ? QString() : "F" + vid);
    QCOMPARE(InstallPathSingleton::isRootDrive(), root);
}

void InstallPathTest::factsAreClearedWhenNoDriveHoldsTheFolder()
{
    qx::fake::setAnswer("qxBackup_GetLocalDrives", drivesAnswer(base_, "media/u/KEY|K"));
    // The facts are filled first, since the later checks for empty values would otherwise pass
    // without anything having been cleared.
    InstallPathSingleton::setInstallPath(base_ + "/media/u/KEY", false);
    QCOMPARE(InstallPathSingleton::getVid(), QString("K"));
    QVERIFY(InstallPathSingleton::isRootDrive());

    InstallPathSingleton::setInstallPath(base_ + "/elsewhere", false);
    QCOMPARE(InstallPathSingleton::getVid(), QString());
    QCOMPARE(InstallPathSingleton::getSerial(), QString());
    QCOMPARE(InstallPathSingleton::getFreeSpace(), QString());
    QVERIFY(!InstallPathSingleton::isRootDrive());

    // A folder that does not exist has no drive either.
    InstallPathSingleton::setInstallPath(base_ + "/media/u/KEY", false);
    // As text this path lies below drive K, whose facts were just restored by the line above.
    // Because the folder is absent, both the path and the facts become empty.
    InstallPathSingleton::setInstallPath(base_ + "/media/u/KEY/missing", false);
    QCOMPARE(InstallPathSingleton::getInstallPath(), QString());
    QCOMPARE(InstallPathSingleton::getVid(), QString());
}

void InstallPathTest::desktopEditionKeepsSystemDisks()
{
    // init has already set up the backup edition, so the factory is reset before the edition
    // changes; the next getInstance then builds the controller for the new one.
    ActionControllerLazyFactory::reset();
    edition::answerAlias("DESKTOP");
    edition::make(QString());
    // Checks that the desktop controller is really in use, as the drive rule tested below depends
    // on it.
    QVERIFY(!BackupActionController::getInstance().dynamicCast<qx::core::DesktopBackupActionController>().isNull());
    qx::fake::setAnswer("qxBackup_GetLocalDrives", drivesAnswer(base_, "media/u/KEY|K|s,media/u/KEY2|X|n"));
    // KEY carries the "s" flag, which in the backup edition's rows leads to the drive being
    // skipped. Here it is matched.
    InstallPathSingleton::setInstallPath(base_ + "/media/u/KEY/apps", false);
    QCOMPARE(InstallPathSingleton::getVid(), QString("K"));
    const auto all = BackupActionController::getInstance()->getLocalDrives(false, false);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(1).fileSystem, QString("NTFS"));
}

void InstallPathTest::bundleIsCut()
{
    const QString executable = base_ + "/media/u/KEY/MorvaneBackup.app/Contents/MacOS/MorvaneBackup";
    QVERIFY(makeFile(executable));
    InstallPathSingleton::setExecutableFileForTesting(executable);
    // Everything after the .app folder is cut, so the current executable is the bundle itself and
    // the install path is the folder that contains it.
    QCOMPARE(InstallPathSingleton::getCurrentExecutablePath(), base_ + "/media/u/KEY/MorvaneBackup.app");
    QCOMPARE(InstallPathSingleton::getInstallPath(), base_ + "/media/u/KEY");
}

void InstallPathTest::outsideABundleTheExecutablesFolder()
{
    const QString executable = base_ + "/elsewhere/MorvaneBackup";
    QVERIFY(makeFile(executable));
    InstallPathSingleton::setExecutableFileForTesting(executable);
    // Without a bundle in the path nothing is cut: the executable is the file itself, and its
    // folder is the install path.
    QCOMPARE(InstallPathSingleton::getCurrentExecutablePath(), executable);
    QCOMPARE(InstallPathSingleton::getInstallPath(), base_ + "/elsewhere");
}

void InstallPathTest::aPathEndingInAColonGetsASeparator()
{
    QVERIFY(QDir().mkpath(base_ + "/E:"));
    qx::fake::setAnswer("qxBackup_GetLocalDrives", drivesAnswer(base_, "E:|E"));
    const QString before = QDir::currentPath();
    // "E:" is passed as a relative path, so the current folder decides where it leads. It is an
    // ordinary folder name under base_.
    QVERIFY(QDir::setCurrent(base_));
    InstallPathSingleton::setInstallPath("E:", false);
    const QString install = InstallPathSingleton::getInstallPath();
    const bool root = InstallPathSingleton::isRootDrive();
    // The results are read first and the current folder is put back before the comparisons,
    // because a failing QCOMPARE returns at once. The process would otherwise stay in a folder
    // that cleanup deletes.
    QDir::setCurrent(before);
    QCOMPARE(install, base_ + "/E:");
    QCOMPARE(InstallPathSingleton::getVid(), QString("E"));
    QVERIFY(root);
}

void InstallPathTest::quomIsAlwaysOnItsRoot()
{
    edition::make("QUOM");
    InstallPathSingleton::setInstallPath(base_ + "/elsewhere", false);
    // No drive list was set and "elsewhere" is no drive's root, so this answer comes from the
    // edition.
    QVERIFY(InstallPathSingleton::isRootDrive());
    edition::make(QString());
    // The answer changes without a new setInstallPath, so the edition is consulted when the
    // question is asked and not when the path is stored.
    QVERIFY(!InstallPathSingleton::isRootDrive());
}

void InstallPathTest::desktopDataFolderIsCreated_data()
{
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("folder");
    QTest::newRow("backup desktop") << QString() << "DESKTOP" << "/appdata/MorvaneDesktop";
    // The online line gets the application data folder itself, even with the BACKUP alias; the
    // desktop alias above gets a folder of its own inside it.
    QTest::newRow("online desktop") << "ORBELIONLINE" << "BACKUP" << "/appdata";
}

void InstallPathTest::desktopDataFolderIsCreated()
{
    QFETCH(QString, productLine);
    QFETCH(QString, alias);
    QFETCH(QString, folder);
    ActionControllerLazyFactory::reset();
    edition::answerAlias(alias);
    edition::make(productLine);
    qx::fake::setAnswer("qxBackup_GetUserAppDataPath", (base_ + "/appdata").toStdWString());
    // The folder must be absent at this point, or its existence afterwards would not show that
    // getInstallPath created it.
    QVERIFY(!QFileInfo::exists(base_ + "/appdata"));
    QCOMPARE(InstallPathSingleton::getInstallPath(), base_ + folder);
    QVERIFY(QFileInfo(base_ + folder).isDir());
}

void InstallPathTest::temporaryPaths()
{
    const QString executable = base_ + "/media/u/KEY/MorvaneBackup.app/Contents/MacOS/MorvaneBackup";
    QVERIFY(makeFile(executable));
    InstallPathSingleton::setExecutableFileForTesting(executable);
    const QString privateFolder = qx::core::PrivateTempFolder::path();
    QVERIFY(!privateFolder.isEmpty());

    QCOMPARE(InstallPathSingleton::getTemporaryUpdatePath(), privateFolder + "/.tmp");
    QCOMPARE(InstallPathSingleton::getTemporaryRestorePath(false), privateFolder + "/.lockvanetempfilesRO");
    // The argument chooses the place: false gives the private temporary folder, true the install
    // folder, here the one derived from the executable set above.
    QCOMPARE(InstallPathSingleton::getTemporaryRestorePath(true), base_ + "/media/u/KEY/.lockvanetempfilesRO");
    // Asking for a path must not create it.
    for (const QString& path : {privateFolder + "/.tmp", privateFolder + "/.lockvanetempfilesRO",
                                base_ + "/media/u/KEY/.lockvanetempfilesRO"})
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));

    // An install folder that does not exist gives no on-drive folder at all
    // (never one at the file system's root).
    InstallPathSingleton::setInstallPath(base_ + "/missing", false);
    QCOMPARE(InstallPathSingleton::getTemporaryRestorePath(true), QString());
}

void InstallPathTest::drivesFromTheEngine()
{
    // An answer that is no drive list, such as an error document, gives none.
    qx::fake::setAnswer("qxBackup_GetLocalDrives", qx::fake::Answer::error(L"1", L"FATAL", L"no drives"));
    QVERIFY(BackupActionController::getInstance()->getLocalDrives(false, false).isEmpty());
    // The engine's order is kept; a refused user data path is the empty text.
    qx::fake::reset();
    // The list puts KEY2 before KEY, against the alphabetical order, so sorted drives would fail
    // the checks below.
    qx::fake::setAnswer("qxBackup_GetLocalDrives", drivesAnswer(base_, "media/u/KEY2|B,media/u/KEY|A"));
    const auto drives = BackupActionController::getInstance()->getLocalDrives(true, true);
    QCOMPARE(drives.size(), 2);
    QCOMPARE(drives.at(0).path, base_ + "/media/u/KEY2");
    QCOMPARE(drives.at(1).serial, QString("SA"));
    qx::fake::setError(qx::fake::Channel::Backup, L"1", L"ERROR", L"pending");
    QCOMPARE(BackupActionController::getInstance()->getUserDataPath(), QString());
}

// The class is defined in a .cpp file, so the code that moc generates for Q_OBJECT is included
// after it.
QX_TEST_CLASS(InstallPathTest)
#include "InstallPathTest.moc"
