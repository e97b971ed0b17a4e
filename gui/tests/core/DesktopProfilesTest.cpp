// The desktop controller's profile lists over the fake engine: the
// catalogue's profiles read into models (readable and available, readable
// and away, unreadable), a refused listing, the scan's findings, the
// entries for this computer, the default, and the move of the open profile.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/DesktopBackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"

#include <QSignalSpy>
#include <QTest>

using qx::core::ActionControllerLazyFactory;
using qx::core::DesktopBackupActionController;
using qx::core::lastRequestType_t;
using qx::core::RequestResult;
using qx::fake::Answer;
using qx::model::BackupProfileModel;
using qx::model::ProfileModel;

namespace {

// Runs the desktop controller against a fake engine that lists a fixed catalogue of three profiles
// and answers each read by profile name, then checks the models, signals and engine calls that
// result. init() sets both answers and a desktop edition before the controller is first asked for;
// tests of a refusal replace an answer afterwards. describe() flattens models to text, so a direct
// listing and the findings of a scan are held against the same kListed. The move tests work on the
// profile held by the shared login model instead.
typedef QList<QSharedPointer<ProfileModel> > ProfileList;

// Three catalogue entries: Work (readable, its destination here), Away
// (readable, its destination unplugged), Lost (not readable).
const wchar_t kCatalogue[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<profiles>\n"
    L"  <name available=\"true\" destination=\"/media/u/KEY/My Backup\" isDefault=\"true\">Work</name>\n"
    L"  <name available=\"false\" destination=\"/media/u/GONE/My Backup\" isDefault=\"false\">Away</name>\n"
    L"  <name available=\"true\" destination=\"/media/u/KEY2/My Backup\" isDefault=\"false\">Lost</name>\n"
    L"</profiles>\n";

// The fake runs this for each qxBackup_ReadProfile, and the profile name in the first argument
// decides the answer. Lost is refused although its catalogue entry says available="true", which
// makes it the listed but unreadable case.
Answer readAnswer(const qx::fake::Call& call)
{
    const std::wstring& name = call.args.at(0);
    if (name == L"Lost")
        return Answer::error(L"1", L"FATAL", L"Profile doesn't exist (or bad xml)");
    // Neither destination nor default flag is in this text, so those two columns of kListed can
    // only come from the catalogue. For Work the uid is "uid-Work" and the login name "Work".
    return Answer(L"<profile><profileinfo uid=\"uid-" + name + L"\"><login name=\"" + name +
                  L"\" hostPlatform=\"mac\" /></profileinfo><options /></profile>");
}

// name|logo|available|default|destination of each profile.
QStringList describe(const ProfileList& list)
{
    // Empty fields keep their bar, so the position in the line still tells which field is which.
    QStringList lines;
    for (const QSharedPointer<ProfileModel>& p : list)
        lines << QStringList{p->getProfileName(), p->getLogoName(), p->isAvailable() ? "available" : "away",
                             p->isDefaultProfile() ? "default" : "-", p->getProfileDestination()}
                     .join('|');
    return lines;
}

// Two lines for three entries: Away, readable but unplugged, is left out. Work has an empty logo
// name, hence the double bar. Lost could not be read, so its profile name is empty, its catalogue
// name stands in the logo field, and it counts as away whatever the catalogue says.
const QStringList kListed{"Work||available|default|/media/u/KEY/My Backup",
                          "|Lost|away|-|/media/u/KEY2/My Backup"};

} // namespace

class DesktopProfilesTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void catalogueIntoModels();
    void aRefusedListingIsClearedAndReportsNothing();
    void scanFindingsGoOut();
    void entriesForThisComputerAreTheCatalogue();
    void theDefaultIsTheCatalogues();
    void move_data();
    void move();
    void aRefusedMoveChangesNothing();

  private:
    QSharedPointer<DesktopBackupActionController> controller();
};

void DesktopProfilesTest::init()
{
    qx::fake::reset();
    // Controller and models are shared statics; left in place, they would carry one test's profile
    // and state into the next.
    ActionControllerLazyFactory::reset();
    qx::model::ModelLazyFactory::release();
    // Must come before the first controller(): the kind of controller is settled when it is made
    // and then kept.
    edition::makeTest()->desktop = true;
    qx::fake::setAnswer("qxBackupDesktop_ListProfiles", Answer(kCatalogue));
    // A script rather than a fixed answer, because the reply depends on the name asked for.
    qx::fake::setAnswer("qxBackup_ReadProfile", qx::fake::Script(&readAnswer));
}

void DesktopProfilesTest::cleanup()
{
    ActionControllerLazyFactory::reset();
    qx::model::ModelLazyFactory::release();
}

QSharedPointer<DesktopBackupActionController> DesktopProfilesTest::controller()
{
    const QSharedPointer<DesktopBackupActionController> c = DesktopBackupActionController::getInstance();
    // QVERIFY leaves the enclosing function with a bare return, which a function returning a value
    // does not allow; the lambda gives it a void one.
    [&] { QVERIFY(!c.isNull()); }();
    return c;
}

void DesktopProfilesTest::catalogueIntoModels()
{
    const auto c = controller();
    // The spy has to be connected before the call, or the report sent during the listing would be
    // missed.
    QSignalSpy reports(c.data(), &DesktopBackupActionController::signal_requestProcessed);
    ProfileList list;
    c->listProfiles(list);
    QCOMPARE(describe(list), kListed);
    // The unreadable entry still gets a backup profile model, not just a bare base object.
    QVERIFY(!list.at(1).dynamicCast<BackupProfileModel>().isNull());
    // One report covers the whole listing, and it is no error although reading Lost failed.
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).value<lastRequestType_t>(), qx::core::REQ_LIST_PROFILES);
    QVERIFY(!reports.at(0).at(1).value<RequestResult>().isError());
    QVERIFY(qx::fake::calls("qxBackup_ListProfiles").empty());
    // The unreadable profile's refusal did not stay pending.
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void DesktopProfilesTest::aRefusedListingIsClearedAndReportsNothing()
{
    qx::fake::setAnswer("qxBackupDesktop_ListProfiles", Answer::error(L"1", L"FATAL", L"Dao is not desktop dao"));
    const auto c = controller();
    QSignalSpy reports(c.data(), &DesktopBackupActionController::signal_requestProcessed);
    ProfileList list;
    c->listProfiles(list);
    QVERIFY(list.isEmpty());
    // No report at all, not even one carrying the error: the caller learns of the refusal only by
    // the empty list.
    QCOMPARE(reports.count(), 0);
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
    // The controller takes the refusal away itself with a single clear, so nothing is left for the
    // poller.
    QCOMPARE(int(qx::fake::calls("qxBackup_ClearLastError").size()), 1);
}

void DesktopProfilesTest::scanFindingsGoOut()
{
    const auto c = controller();
    QSignalSpy found(c.data(), &DesktopBackupActionController::signal_availableProfileList);
    // Taking the sections from index 1 drops the first line, the XML declaration, so the text
    // starts at the profiles element that the next step wraps into an event.
    QString event = QString::fromWCharArray(kCatalogue).section('\n', 1);
    event.replace("<profiles>", "<event type=\"scan_device_end\"><profiles>").replace("</profiles>", "</profiles></event>");
    qx::fake::pushEvent(event.toStdWString());
    // Calling the slot directly handles the pushed event at once, with no wait for a timer.
    c->slot_pollerTimer();
    QCOMPARE(found.count(), 1);
    // Findings go through the same reading and filtering as a listing: Away is missing and Lost is
    // marked away here too.
    QCOMPARE(describe(found.at(0).at(0).value<ProfileList>()), kListed);
}

void DesktopProfilesTest::entriesForThisComputerAreTheCatalogue()
{
    const auto c = controller();
    // The flag makes no difference for the desktop controller: both values give the full
    // catalogue.
    for (bool all : {false, true}) {
        const QList<qx::core::ProfileTupple> entries = c->listProfilesForCurrentComputer(all);
        // Unlike listProfiles(), this keeps the unplugged Away and marks it unavailable.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(1).name, QString("Away"));
        QVERIFY(!entries.at(1).available);
    }
    QVERIFY(c->isBrotherProfileExisting());
    QVERIFY(qx::fake::calls("qxBackup_ListProfilesExt").empty());

    // A refusal lists nothing and stays for the poller.
    qx::fake::setAnswer("qxBackupDesktop_ListProfiles", Answer::error(L"1", L"FATAL", L"Dao is not desktop dao"));
    QVERIFY(c->listProfilesForCurrentComputer(true).isEmpty());
    QVERIFY(!qx::fake::errorText(qx::fake::Channel::Backup).empty());
    // A cut listing lists nothing either.
    qx::fake::reset();
    // The reset has dropped the refusal along with its pending error. This text lacks the closing
    // profiles tag, and even the complete Work entry before the break is not used.
    qx::fake::setAnswer("qxBackupDesktop_ListProfiles", Answer(L"<profiles><name available=\"true\">Work</name>"));
    QVERIFY(c->listProfilesForCurrentComputer(true).isEmpty());
}

void DesktopProfilesTest::theDefaultIsTheCatalogues()
{
    const auto c = controller();
    // Work is the entry that carries isDefault="true" in the catalogue.
    QCOMPARE(c->getProfileManagerDefaultProfile(false).name, QString("Work"));
    c->setProfileManagerDefaultProfile("Away");
    QCOMPARE(QString::fromStdWString(qx::fake::calls("qxBackupDesktop_SetDefaultProfile").at(0).args.at(0)),
             QString("Away"));
    QVERIFY(qx::fake::calls("qxBackup_SetDefaultProfile").empty());
}

void DesktopProfilesTest::move_data()
{
    // "destination" is the folder handed in, "sent" the path the engine must receive, and "kept"
    // what the profile holds afterwards, which is the sent path with the backup folder added.
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("kept");
    QTest::newRow("a folder") << "/media/u/NEW" << "/media/u/NEW" << "/media/u/NEW/My Backup";
    QTest::newRow("a folder given with its separator") << "/media/u/NEW/" << "/media/u/NEW"
                                                       << "/media/u/NEW/My Backup";
    // Here the separator is the whole path, so it is not cut off, and it is not doubled when the
    // folder is added.
    QTest::newRow("the root") << "/" << "/" << "/My Backup";
}

void DesktopProfilesTest::move()
{
    QFETCH(QString, destination);
    QFETCH(QString, sent);
    QFETCH(QString, kept);
    const QSharedPointer<ProfileModel> profile(new BackupProfileModel);
    profile->setProfileDestination("/media/u/KEY/My Backup");
    // The controller moves whatever profile the login model holds, so this comes before the call;
    // the test keeps its own pointer to see the change.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    const auto c = controller();
    QSignalSpy moved(c.data(), &DesktopBackupActionController::signal_profileMoved);
    QVERIFY(c->moveCurrentProfile(QDir(destination)));
    QCOMPARE(QString::fromStdWString(qx::fake::calls("qxBackupDesktop_MoveCurrentProfile").at(0).args.at(0)), sent);
    QCOMPARE(profile->getProfileDestination(), kept);
    QCOMPARE(moved.count(), 1);
}

void DesktopProfilesTest::aRefusedMoveChangesNothing()
{
    const QSharedPointer<ProfileModel> profile(new BackupProfileModel);
    profile->setProfileDestination("/media/u/KEY/My Backup");
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    qx::fake::setAnswer("qxBackupDesktop_MoveCurrentProfile",
                        Answer::error(L"1", L"FATAL", L"Can't access backup destination"));
    const auto c = controller();
    QSignalSpy moved(c.data(), &DesktopBackupActionController::signal_profileMoved);
    QVERIFY(!c->moveCurrentProfile(QDir("/media/u/NEW")));
    QCOMPARE(profile->getProfileDestination(), QString("/media/u/KEY/My Backup"));
    QCOMPARE(moved.count(), 0);
    // The false return is the only word of the refusal: unlike a refused scan, nothing stays
    // pending for the poller.
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

QX_TEST_CLASS(DesktopProfilesTest)
#include "DesktopProfilesTest.moc"
