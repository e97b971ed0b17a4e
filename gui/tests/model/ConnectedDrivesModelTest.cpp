// The drives model: the engine's drive list read and filtered by edition and
// wishes, each drive's kind, the default destination, the entries' folders
// and the refresh through the backup controller. The controller's drive
// requests: the list read without touching the channel, a refresh that
// clears an error and keeps the poller as it was, a rescan, and the
// device's unplug and replug announced once each.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/ConnectedDrivesModelv2.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::fake::Answer;
using qx::model::ConnectedDrivesModelv2;

namespace {

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

// A drive element: "path|driveType|fileSystem|writable|systemDisk|capacity|name"
// (an empty capacity is written as no attribute).
QString drive(const QString& entry)
{
    // The text is put into the attributes without escaping, so an entry must not contain an
    // ampersand, a quote or an angle bracket. Missing fields at the end become empty texts,
    // because value() tolerates an index out of range.
    const QStringList f = entry.split('|');
    // The name is the seventh field but fills the sixth placeholder, since the capacity is added
    // apart. Passing all values to one arg() call keeps a percent sign in a value from being taken
    // for a placeholder.
    QString element = QString("<drive path=\"%1\" name=\"%6\" driveType=\"%2\" fileSystem=\"%3\" free=\"5\" "
                              "isSystemDisk=\"%5\" isWritable=\"%4\"")
                          .arg(f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(6));
    if (!f.value(5).isEmpty())
        element += QString(" capacity=\"%1\"").arg(f.value(5));
    return element + " />";
}

QString drives(const QStringList& entries)
{
    // Entries keep their order, which matters to the tests of the default device, where the first
    // of several equal drives wins.
    QString xml = QString(kDeclaration) + "<drives>\n";
    for (const QString& entry : entries)
        xml += "    " + drive(entry) + "\n";
    return xml + "</drives>\n";
}

// "path kind" per entry.
QStringList listed(const QList<ConnectedDrivesModelv2::DeviceItem>& items)
{
    // The kind appears as its number. From the rows below, 0 is a removable drive, 1 a fixed one,
    // 2 a network drive and 3 a music player.
    QStringList out;
    for (const auto& item : items)
        out << QString("%1 %2").arg(item.path).arg(item.kind);
    return out;
}

// Answered by qxBackup_GetLocalDrives in a private mount namespace of this
// machine: the root disk, a read-only and a writable tmpfs under /media (the
// engine cannot tell their bus), and an empty read-only mount.
const char* const kCapturedDrives =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<drives>\n"
    "    <drive path=\"/\" driveType=\"UNKNOWN\" fileSystem=\"EXT4\" capacity=\"258019\" free=\"47645\" "
    "isSystemDisk=\"true\" isWritable=\"true\" />\n"
    "    <drive path=\"/media/u/CD\" name=\"CD\" driveType=\"UNKNOWN\" fileSystem=\"TMPFS\" capacity=\"8\" "
    "free=\"8\" isSystemDisk=\"false\" isWritable=\"false\" />\n"
    "    <drive path=\"/media/u/KEY\" name=\"KEY\" driveType=\"UNKNOWN\" fileSystem=\"TMPFS\" capacity=\"64\" "
    "free=\"64\" isSystemDisk=\"false\" isWritable=\"true\" />\n"
    "    <drive path=\"/mnt/tools\" name=\"tools\" driveType=\"UNKNOWN\" fileSystem=\"TMPFS\" capacity=\"0\" "
    "free=\"0\" isSystemDisk=\"false\" isWritable=\"false\" />\n"
    "</drives>\n";

// A controller of its own, to look at its poller.
class PollerProbe : public BackupActionController {
  public:
    using BackupActionController::pollerTimer;
};

} // namespace

class ConnectedDrivesModelTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void parseDevices_data();
    void parseDevices();
    void everyFieldIsRead();
    void defaultDevice_data();
    void defaultDevice();
    void foldersOfTheEntries();

  private:
    // The edition in force, held so that a test can switch its desktop flag. parse_devices looks
    // at that flag when it decides on the system disk.
    QSharedPointer<edition::TestEdition> m_edition;
};

// Runs before each data row as well, so each one starts with a new edition object and without a
// controller left from the row before.
void ConnectedDrivesModelTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    m_edition = edition::makeTest();
}

// Qt Test calls this after a failed test too, so a controller does not outlive the test that made
// it.
void ConnectedDrivesModelTest::cleanup()
{
    ActionControllerLazyFactory::reset();
}

void ConnectedDrivesModelTest::parseDevices_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("excludeNtfs");
    QTest::addColumn<bool>("excludeReadOnly");
    QTest::addColumn<QStringList>("expected");

    // One system disk and one stick, both writable and neither NTFS. The two exclusions are on but
    // do not apply, which leaves the edition alone to decide on the system disk.
    const QString system = drives({"/|FIXED|ext4|true|true|100|root", "/media/u/KEY|REMOVABLE|vfat|true|false|8|KEY"});
    QTest::newRow("system disk, backup edition") << system << false << true << true
                                                 << QStringList{"/media/u/KEY 0"};
    QTest::newRow("system disk, desktop edition") << system << true << true << true
                                                  << QStringList{"/ 1", "/media/u/KEY 0"};

    // A writable NTFS drive, a read-only one and a read-only drive of another file system, so that
    // the two exclusions give different results.
    const QString ntfs = drives({"/media/u/W|REMOVABLE|NTFS|true|false|8|W", "/media/u/R|REMOVABLE|ntfs|false|false|8|R",
                                 "/media/u/X|REMOVABLE|exfat|false|false|8|X"});
    // This exclusion needs both conditions. W is NTFS but writable and stays, X is read-only but
    // not NTFS and stays, and only R goes.
    QTest::newRow("ntfs excluded: only the one not writable") << ntfs << false << true << false
                                                              << QStringList{"/media/u/W 0", "/media/u/X 0"};
    QTest::newRow("read-only excluded") << ntfs << false << false << true << QStringList{"/media/u/W 0"};
    QTest::newRow("nothing excluded") << ntfs << false << false << false
                                      << QStringList{"/media/u/W 0", "/media/u/R 0", "/media/u/X 0"};

    // Twelve drives give eight items. A removable drive whose name holds a player's name in any of
    // these spellings becomes kind 3, and an unknown type counts as fixed. CDROM, RAMDISK, INVALID
    // and the lower-case removable are left out.
    QTest::newRow("kinds")
        << drives({"/a|REMOVABLE|vfat|true|false|8|Stick", "/b|REMOVABLE|vfat|true|false|8|My IPOD",
                   "/c|REMOVABLE|vfat|true|false|8|CHEAP MP3 2", "/d|REMOVABLE|vfat|true|false|8|MoRlA",
                   "/e|FIXED|ext4|true|false|8|e", "/f|REMOTE|nfs|true|false|8|f", "/g|MP3|vfat|true|false|8|g",
                   "/h|CDROM|iso9660|true|false|8|h", "/i|RAMDISK|tmpfs|true|false|8|i",
                   "/j|INVALID|ext4|true|false|8|j", "/k|UNKNOWN|ext4|true|false|8|k", "/l|removable|vfat|true|false|8|l"})
        << false << false << false
        << QStringList{"/a 0", "/b 3", "/c 3", "/d 3", "/e 1", "/f 2", "/g 3", "/k 1"};
    // Only the exact text 0 hides a drive. A missing capacity and the text 00 both pass, so the
    // value is not compared as a number.
    QTest::newRow("capacity") << drives({"/zero|FIXED|ext4|true|false|0|z", "/none|FIXED|ext4|true|false||n",
                                         "/some|FIXED|ext4|true|false|00|s"})
                              << false << false << false << QStringList{"/none 1", "/some 1"};

    QTest::newRow("captured, backup edition") << kCapturedDrives << false << true << true
                                              << QStringList{"/media/u/KEY 1"};
    QTest::newRow("captured, desktop edition") << kCapturedDrives << true << true << true
                                               << QStringList{"/ 1", "/media/u/KEY 1"};
    // Even with both exclusions off two mounts are missing: the root, a system disk outside the
    // desktop edition, and /mnt/tools, whose capacity is 0.
    QTest::newRow("captured, nothing excluded") << kCapturedDrives << false << false << false
                                                << QStringList{"/media/u/CD 1", "/media/u/KEY 1"};

    QTest::newRow("the error document")
        << QString(kDeclaration) + "<error code=\"1\" criticity=\"FATAL\">Cant get drives</error>" << false << false
        << false << QStringList{};
    // The drives element must be the root of the document; it is not searched for further down.
    QTest::newRow("drives inside another root")
        << "<engine><drives>" + drive("/a|FIXED|ext4|true|false|8|a") + "</drives></engine>" << false << false << false
        << QStringList{};
    QTest::newRow("not XML") << "drives" << false << false << false << QStringList{};
}

void ConnectedDrivesModelTest::parseDevices()
{
    QFETCH(QString, xml);
    QFETCH(bool, desktop);
    QFETCH(bool, excludeNtfs);
    QFETCH(bool, excludeReadOnly);
    QFETCH(QStringList, expected);
    // Set before the call, because parse_devices is static and takes the edition from the one in
    // force, not from an argument.
    m_edition->desktop = desktop;
    QCOMPARE(listed(ConnectedDrivesModelv2::parse_devices(xml, excludeNtfs, excludeReadOnly)), expected);
}

void ConnectedDrivesModelTest::everyFieldIsRead()
{
    // The ampersands are escaped in the XML and must come back as plain characters in both the
    // name and the path. Each attribute has a different value where it can, so two fields read in
    // the wrong order would show.
    const QString xml = QString(kDeclaration) +
                        "<drives><drive path=\"/media/u/K &amp; L\" name=\"K &amp; L\" description=\"SanDisk Cruzer\" "
                        "driveType=\"REMOVABLE\" fileSystem=\"VFAT\" vid=\"781\" pid=\"5567\" serial=\"4C53\" "
                        "capacity=\"7633\" free=\"7000\" isSystemDisk=\"false\" isWritable=\"true\" /></drives>";
    const auto items = ConnectedDrivesModelv2::parse_devices(xml, true, true);
    QCOMPARE(items.size(), 1);
    const ConnectedDrivesModelv2::DeviceItem& d = items.first();
    // The values stay texts exactly as the engine wrote them, including numbers, true and false,
    // and the upper case of the file system. Only the kind is worked out.
    QCOMPARE(QStringList({d.name, d.description, d.capacity, d.free, d.isSystemDisk, d.path, d.serial, d.vid,
                          d.pid, d.fileSystem, d.isWritable}),
             QStringList({"K & L", "SanDisk Cruzer", "7633", "7000", "false", "/media/u/K & L", "4C53", "781", "5567",
                          "VFAT", "true"}));
    QCOMPARE(d.kind, int(ConnectedDrivesModelv2::REMOVABLE_DRIVE));

    // Attributes the engine left out are empty texts.
    const auto bare = ConnectedDrivesModelv2::parse_devices("<drives><drive driveType=\"FIXED\"/></drives>", false, false);
    QCOMPARE(bare.size(), 1);
    QVERIFY(bare.first().path.isEmpty() && bare.first().serial.isEmpty() && bare.first().capacity.isEmpty());
}

// The choice goes by kind and then by position: the first removable drive, else the first fixed
// one, else the first drive of the list.
void ConnectedDrivesModelTest::defaultDevice_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a removable drive after a fixed one")
        << QStringList{"/fixed|FIXED|ext4|true|false|8|f", "/key|REMOVABLE|vfat|true|false|8|k",
                       "/key2|REMOVABLE|vfat|true|false|8|k2"}
        << "/key";
    QTest::newRow("two fixed drives") << QStringList{"/f1|FIXED|ext4|true|false|8|a", "/f2|FIXED|ext4|true|false|8|b"}
                                      << "/f1";
    // The player has the type REMOVABLE, but its name makes it kind 3, so it does not win as a
    // removable drive. The fixed drive is taken although it comes last.
    QTest::newRow("network and player only")
        << QStringList{"/net|REMOTE|nfs|true|false|8|n", "/ipod|REMOVABLE|vfat|true|false|8|IPOD",
                       "/f|FIXED|ext4|true|false|8|f"}
        << "/f";
    QTest::newRow("network drives only") << QStringList{"/n1|REMOTE|nfs|true|false|8|a", "/n2|REMOTE|nfs|true|false|8|b"}
                                         << "/n1";
    // A drive with an empty path cannot be a destination. The fixed drive would win by kind but is
    // passed over for the network drive.
    QTest::newRow("a fixed drive without a path")
        << QStringList{"/net|REMOTE|nfs|true|false|8|n", "|FIXED|ext4|true|false|8|f"} << "/net";
    QTest::newRow("no drive") << QStringList{} << "";
}

void ConnectedDrivesModelTest::defaultDevice()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    // The answer must be in place before refresh(), which asks the engine at once. It is a wide
    // string because the engine's interface uses those.
    qx::fake::setAnswer("qxBackup_RefreshLocalDrives", drives(entries).toStdWString());
    ConnectedDrivesModelv2 model;
    QSignalSpy changed(&model, &ConnectedDrivesModelv2::signal_dataChanged);
    model.refresh();
    QCOMPARE(changed.count(), 1);
    // Refresh filters the list, so the rows above hold only writable drives with a capacity and no
    // system disk. A row with any other drive would fail here.
    QCOMPARE(model.count(), entries.size());
    QCOMPARE(model.getDefaultDevicePath(), expected);
}

void ConnectedDrivesModelTest::foldersOfTheEntries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary folder may be reached through a symbolic link. Using the resolved path keeps
    // the exact comparisons below valid whichever form the model returns.
    const QString there = QDir(dir.path()).canonicalPath();
    QFile file(there + "/file");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Index 0 is a real folder, 1 a path that does not exist and 2 a plain file. The fourth entry
    // names the real folder again, so only its read-only state can keep it out.
    qx::fake::setAnswer("qxBackup_RefreshLocalDrives",
                        drives({there + "|REMOVABLE|vfat|true|false|8|a", there + "/gone|REMOVABLE|vfat|true|false|8|b",
                                there + "/file|REMOVABLE|vfat|true|false|8|c",
                                // Left out by the refresh: read-only.
                                there + "|REMOVABLE|vfat|false|false|8|d"})
                            .toStdWString());
    ConnectedDrivesModelv2 model;
    model.refresh();
    QCOMPARE(model.count(), 3);
    QCOMPARE(model.getDeviceItem(1)->path, there + "/gone");
    // Indexes -1 and 3 lie just outside the three entries and must give false rather than read
    // past the list.
    QCOMPARE(QList<bool>({model.isDir(-1), model.isDir(0), model.isDir(1), model.isDir(2), model.isDir(3)}),
             QList<bool>({false, true, false, false, false}));
    // filePath() gives a path only where isDir() is true. A caller that wants the path of a
    // missing folder has to use getDeviceItem(), as the check on entry 1 does.
    QCOMPARE(QStringList({model.filePath(0), model.filePath(1), model.filePath(2), model.filePath(3)}),
             QStringList({there, "", "", ""}));
    QCOMPARE(model.getDeviceList().size(), 3);
}

class DriveRequestsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void listLeavesTheChannelAlone();
    void refreshClearsAnErrorAndListsNothing();
    void refreshKeepsThePollerAsItWas_data();
    void refreshKeepsThePollerAsItWas();
    void rescanIgnoresTheAnswer();
    void unplugAndReplugAnnouncedOnce();
};

void DriveRequestsTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    // The edition is not kept, since these tests use it as it is made and never switch its flags.
    edition::makeTest();
}

void DriveRequestsTest::cleanup()
{
    ActionControllerLazyFactory::reset();
}

// Exactly one engine call is recorded. Asking for the last error or clearing it would show up as a
// second one.
void DriveRequestsTest::listLeavesTheChannelAlone()
{
    qx::fake::setAnswer("qxBackup_GetLocalDrives", drives({"/a|FIXED|ext4|true|false|8|a"}).toStdWString());
    const auto listed = BackupActionController::getInstance()->getLocalDrives(false, false);
    QCOMPARE(listed.size(), 1);
    const auto calls = qx::fake::calls();
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls[0].name, std::string("qxBackup_GetLocalDrives"));
}

// An error document gives an empty list, and the refresh then clears the channel itself, so the
// poller does not find the error later.
void DriveRequestsTest::refreshClearsAnErrorAndListsNothing()
{
    qx::fake::setAnswer("qxBackup_RefreshLocalDrives", Answer::error(L"1", L"FATAL", L"Cant get drives"));
    const auto listed = BackupActionController::getInstance()->refrechLocalDrivesv2(false, false);
    QVERIFY(listed.isEmpty());
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
    std::vector<std::string> names;
    for (const auto& call : qx::fake::calls())
        names.push_back(call.name);
    // The order counts: clearing before the refresh would leave the new error standing.
    QVERIFY(names == std::vector<std::string>({"qxBackup_RefreshLocalDrives", "qxBackup_ClearLastError"}));

    // A list is not an error: nothing to clear.
    qx::fake::clearCalls();
    qx::fake::setAnswer("qxBackup_RefreshLocalDrives", drives({"/a|FIXED|ext4|true|false|8|a"}).toStdWString());
    QCOMPARE(BackupActionController::getInstance()->refrechLocalDrivesv2(false, false).size(), 1);
    QCOMPARE(int(qx::fake::calls().size()), 1);
}

// Each row names the last step taken before the refresh. An empty text skips them all, while stop
// and teardown are applied to an engine that was set up first.
void DriveRequestsTest::refreshKeepsThePollerAsItWas_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("never set up") << "";
    QTest::newRow("running") << "setup";
    QTest::newRow("stopped") << "stop";
    QTest::newRow("torn down") << "teardown";
}

void DriveRequestsTest::refreshKeepsThePollerAsItWas()
{
    QFETCH(QString, before);
    // A controller made here instead of the shared instance, because only this subclass gives
    // access to the timer.
    PollerProbe probe;
    if (!before.isEmpty())
        probe.setupEngine("1");
    if (before == "stop")
        probe.stopEngine();
    if (before == "teardown")
        probe.tearDownEngine();
    const bool running = probe.pollerTimer.isActive();
    // Checks the starting state itself: of the four rows only the one that stops after setupEngine
    // has a running timer. Without this the comparison after the refresh could pass on a timer
    // that never ran.
    QCOMPARE(running, before == "setup");

    probe.refrechLocalDrivesv2(true, true);
    QCOMPARE(probe.pollerTimer.isActive(), running);
    // A timer that was running must also keep its interval of 20 milliseconds; being active again
    // is not enough.
    if (running)
        QCOMPARE(probe.pollerTimer.interval(), 20);
    QCOMPARE(int(qx::fake::calls("qxBackup_RefreshLocalDrives").size()), 1);
}

void DriveRequestsTest::rescanIgnoresTheAnswer()
{
    qx::fake::setAnswer("qxBackup_RescanPluggedDevices", Answer::error(L"1", L"FATAL", L"rescan failed"));
    BackupActionController::getInstance()->rescanDevice();
    const auto calls = qx::fake::calls();
    // One call only, so the error is neither fetched nor cleared here, in contrast to the refresh
    // above.
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls[0].name, std::string("qxBackup_RescanPluggedDevices"));
    // Left for the poller to report.
    QVERIFY(!qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

// The controller remembers whether the device is present and announces changes only. The signal's
// argument is true for an unplugged device and false for one that is back, which its name does not
// suggest.
void DriveRequestsTest::unplugAndReplugAnnouncedOnce()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    QSignalSpy plugged(c.data(), &BackupActionController::signal_devicePlugged);
    // A replug while the device is present says nothing.
    qx::fake::pushEvent(L"<event type=\"replugged_device\" />");
    qx::fake::pushEvent(L"<event type=\"unplugged_device\" />");
    qx::fake::pushEvent(L"<event type=\"unplugged_device\" />");
    // Called directly, so the test needs neither an event loop nor a wait. One call works through
    // all three queued events.
    c->slot_pollerTimer();
    QCOMPARE(plugged.count(), 1);
    QCOMPARE(plugged.at(0).at(0).toBool(), true);

    qx::fake::pushEvent(L"<event type=\"replugged_device\" />");
    qx::fake::pushEvent(L"<event type=\"replugged_device\" />");
    qx::fake::pushEvent(L"<event type=\"unplugged_device\" />");
    c->slot_pollerTimer();
    // One from the first round and two from this one: the first replug and the final unplug. The
    // repeated replug adds none, and the order of the queue is kept.
    QCOMPARE(plugged.count(), 3);
    QCOMPARE(plugged.at(1).at(0).toBool(), false);
    QCOMPARE(plugged.at(2).at(0).toBool(), true);
}

// The test classes carry Q_OBJECT inside a source file, so the generated .moc file has to be
// included at the end, after both of them are declared.
QX_TEST_CLASS(ConnectedDrivesModelTest)
QX_TEST_CLASS(DriveRequestsTest)
#include "ConnectedDrivesModelTest.moc"
