// ctest-label: engine
// A profile document of the real libqxBackup (data folder in this run's
// fresh HOME) read into the program's models, changed as the settings panel
// changes it, written back with toString and read again: the choices hold,
// and what the program does not own comes back as the engine gave it. The
// name proposed for a new profile is the engine's.
#include "support/QxTest.h"

#include "core/EngineText.h"
#include "model/BackupProfileModel.h"
#include "model/ProfileModel.h"
#include "parser/ProfileParser.h"
#include "support/DomTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <qxBackup.h>

using qx::model::BackupOptionsModel;
using qx::model::BackupProfileModel;
using qx::model::ProfileModel;
using qx::parser::ProfileParser;
using qx::test::domTree;
namespace model = qx::model;

namespace {

using qx::core::fromEngine;

// Fetches events until one of the type arrives, for at most 20 s; false
// when none came.
bool waitForProfileEvent(const QString& type)
{
    // This test has no controller to poll the engine, so it fetches the events itself. The clock
    // is read between fetches, so the last one may run a little past the limit.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        QDomDocument events;
        // An answer that does not parse is passed over and the loop tries again.
        if (events.setContent(fromEngine(qxBackup_GetEvents(250)))) {
            const QDomNodeList list = events.elementsByTagName("event");
            for (int i = 0; i < list.count(); ++i) {
                // Returns at the first match. The rest of that batch is not kept, so a later call
                // cannot find an event that came along with this one.
                if (list.at(i).toElement().attribute("type") == type)
                    return true;
            }
        }
        QTest::qWait(20);
    }
    return false;
}

// The current profile's document, parsed.
QDomDocument readProfile()
{
    // The empty name asks for the current profile, so one must have been set and loaded first. An
    // answer that does not parse is reported by its first 200 characters, and the caller's own
    // checks then fail.
    QDomDocument document;
    const QString answer = fromEngine(qxBackup_ReadProfile(L""));
    if (!document.setContent(answer))
        qWarning("the engine's profile document does not parse: %s", qPrintable(answer.left(200)));
    return document;
}

// Walks down from the root element, whose own name is not part of the path: "options/engine" is
// the root's first options child, then that one's first engine child. A missing step gives a null
// element, and the steps after it stay null instead of failing.
QDomElement at(const QDomDocument& document, const QString& path)
{
    QDomElement element = document.documentElement();
    for (const QString& name : path.split('/', Qt::SkipEmptyParts))
        element = element.firstChildElement(name);
    return element;
}

// Gives each choice a fixed place, with "-" where it is off, so two models can be compared as one
// string and a failure shows which choice differs. The extension list and the size appear just
// when their filter is on.
QString choicesOf(const BackupOptionsModel& o)
{
    return QStringList{o.isDocumentSelected() ? "doc" : "-",
                       o.isSpreadSheetSelected() ? "spread" : "-",
                       o.isPresentationSelected() ? "pres" : "-",
                       o.isVideoSelected() ? "video" : "-",
                       o.isPhotosSelected() ? "photos" : "-",
                       o.isMusiqueSelected() ? "music" : "-",
                       o.isAllFilesSelected() ? "all" : "-",
                       o.isSomeFilesSelected() ? "some" : "-",
                       o.isOtherFilesSelected() ? "other=" + o.getOtherFiles() : "-",
                       o.isSizeFilterSelected() ? "size=" + o.getSizeFilter() : "-"}
        .join(' ');
}

// Joins the targets in list order, so a changed order counts as a difference as well as a changed
// path or attribute.
QString profileTargetsOf(const BackupOptionsModel& options)
{
    QStringList targets;
    const QDomNodeList list = options.getTargets();
    for (int i = 0; i < list.count(); ++i)
        targets << domTree(list.at(i));
    return targets.join("");
}

} // namespace

// The engine is started once for all tests. The two that save a profile each create their own and
// make it current, so neither depends on what the other stored.
class ProfileOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();

    void aProfileWrittenByTheProgramReadsBack();
    void numbersTheProgramDoesNotKnowDoNotLoseTheSave();
    void theDefaultNameIsTheComputersAndTheUsers();
};

void ProfileOverEngineTest::initTestCase()
{
    const QString data = QDir::homePath() + "/data";
    QVERIFY(QDir().mkpath(data));
    qxBackup_Setup(L"1");
    // This answer means that the start was accepted, not that the engine is ready; profile calls
    // have to wait for the event below.
    QCOMPARE(fromEngine(qxBackup_Start(data.toStdWString().c_str(), L"MORVANEONLINE", L"1", L"1.1")),
             QString("Please wait 'engine_started' event"));
    QVERIFY2(waitForProfileEvent("engine_started"), "the engine did not start");
}

void ProfileOverEngineTest::cleanupTestCase()
{
    qxBackup_Stop();
    qxBackup_TearDown();
}

void ProfileOverEngineTest::aProfileWrittenByTheProgramReadsBack()
{
    QCOMPARE(fromEngine(qxBackup_CreateProfile(L"gui-profile", L"secret", L"the hint")), QString("SUCCESS"));
    QCOMPARE(fromEngine(qxBackup_SetCurrentProfile(L"gui-profile", L"secret")), QString());
    QVERIFY2(waitForProfileEvent("profile_loaded"), "the profile did not load");
    // Kept as the engine's own version, to be compared at the end with what it stores after the
    // save.
    const QDomDocument given = readProfile();
    // Two missing elements would compare as equal further down, so the engine's settings must be
    // there from the start.
    QVERIFY(!at(given, "options/engine").isNull());

    BackupProfileModel profile;
    ProfileParser::load(given.documentElement(), profile, true);
    QCOMPARE(profile.getProfileName(), QString("gui-profile"));
    QCOMPARE(profile.getProfileHint(), QString("the hint"));
    QVERIFY(profile.getCreationDate().isValid());
    const QSharedPointer<BackupOptionsModel> options = profile.getOptionModel();
    // The choices are made for the local location, so it is selected before they are set, and
    // again on the model that is read back.
    options->selectSyncRuleLocation(model::LOCAL);
    QVERIFY(options->existSyncRule(model::FILE, model::LOCAL));

    // The settings panel's choices.
    options->selectAllFiles(false);
    options->selectSomeFiles(true);
    options->selectDocumentFiles(true);
    options->selectSpreadSheetFiles(false);
    options->selectPresentationFiles(false);
    options->selectVideoFiles(false);
    options->selectPhotosFiles(true);
    options->selectMusiqueFiles(false);
    options->selectOtherFiles(true);
    // Semicolon and blank both separate extensions: "a;b c" is read back as "a,b,c" in the string
    // checked below.
    QVERIFY(options->setCustomFileExtension("a;b c"));
    options->selectSizeFilter(true, false, "1048576", "");
    const QString home = QDir::homePath();
    // The second target, marked include="false", lies inside the first, so the round trip has to
    // keep the exclusion as well as the order.
    QDomDocument targets;
    targets.setContent("<targets><target>" + home + "/Documents/</target><target include=\"false\">" + home +
                       "/Documents/tmp/</target></targets>");
    options->setTargets(targets.documentElement().childNodes());
    options->setNbRevisionsToKeep(5);
    // Checked against a written-out string before the save; otherwise two models that had both
    // lost the choices would still agree.
    const QString chosen = choicesOf(*options);
    QCOMPARE(chosen, QString("doc - - - photos - - some other=a,b,c size=1048576"));
    const QString chosenTargets = profileTargetsOf(*options);

    // An empty answer is success here, while creating a profile answers "SUCCESS".
    QCOMPARE(fromEngine(qxBackup_UpdateCurrentProfile(profile.toString().toStdWString().c_str())), QString());
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    const QDomDocument stored = readProfile();

    // A new model, so nothing set on the first one can hide a value lost on the way.
    BackupProfileModel read;
    ProfileParser::load(stored.documentElement(), read, true);
    read.getOptionModel()->selectSyncRuleLocation(model::LOCAL);
    QCOMPARE(choicesOf(*read.getOptionModel()), chosen);
    QCOMPARE(profileTargetsOf(*read.getOptionModel()), chosenTargets);
    QCOMPARE(read.getOptionModel()->getNbRevisionsToKeep(), 5u);

    // What the engine owns comes back as it gave it: the keys of the
    // profile, the host's properties, the engine's own settings.
    QCOMPARE(at(stored, "profileinfo").attribute("uid"), at(given, "profileinfo").attribute("uid"));
    QCOMPARE(domTree(at(stored, "profileinfo/encryption")), domTree(at(given, "profileinfo/encryption")));
    // Guards the comparison before it, which would also hold if both documents lacked the
    // encryption element.
    QVERIFY(at(stored, "profileinfo/encryption").hasAttribute("salt"));
    QCOMPARE(domTree(at(stored, "options/mainHost")), domTree(at(given, "options/mainHost")));
    QCOMPARE(domTree(at(stored, "options/marketing")), domTree(at(given, "options/marketing")));
    // The expected element is the engine's own with one attribute changed, so any other difference
    // fails. A QDomElement shares its node, so setting the attribute also changes given; no check
    // after this one reads that element.
    QDomElement engine = at(given, "options/engine");
    engine.setAttribute("nbRevisionToKeep", "5");
    QCOMPARE(domTree(at(stored, "options/engine")), domTree(engine));
    // The date was read from the engine, not set here, and must survive the program's writing it
    // out.
    QCOMPARE(read.getCreationDate(), profile.getCreationDate());
}

// A last-backup summary that gave only a date empties the counts, and an
// account read without its provider has none: a choice saved after either
// must still reach the engine.
void ProfileOverEngineTest::numbersTheProgramDoesNotKnowDoNotLoseTheSave()
{
    // A profile of its own, so the five revisions saved by the test before cannot be mistaken for
    // this one's.
    QCOMPARE(fromEngine(qxBackup_CreateProfile(L"unknown-counts", L"secret", L"")), QString("SUCCESS"));
    QCOMPARE(fromEngine(qxBackup_SetCurrentProfile(L"unknown-counts", L"secret")), QString());
    QVERIFY2(waitForProfileEvent("profile_loaded"), "the profile did not load");
    QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    ProfileParser::load(readProfile().documentElement(), *profile, true);
    QDomDocument summary;
    QVERIFY(summary.setContent(QString("<summary><date>20261218T100000</date></summary>")));
    ProfileParser::parseSummary(summary.documentElement(), profile);
    // Confirms the state this test is about: a summary with just a date has left the file count
    // empty, not zero.
    QVERIFY(profile->getNumberOfFile().isEmpty());
    profile->setOnlineLogin("anna@example.com");
    // The login is set while the provider is a null string, so the document is written with one
    // but not the other.
    profile->setProviderID(QString());
    profile->getOptionModel()->selectSyncRuleLocation(model::LOCAL);
    // The choice that has to survive. It is read back as 7 below, next to the login, from a
    // document fetched again from the engine.
    profile->getOptionModel()->setNbRevisionsToKeep(7);

    QCOMPARE(fromEngine(qxBackup_UpdateCurrentProfile(profile->toString().toStdWString().c_str())), QString());
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    BackupProfileModel read;
    ProfileParser::load(readProfile().documentElement(), read, true);
    read.getOptionModel()->selectSyncRuleLocation(model::LOCAL);
    QCOMPARE(read.getOptionModel()->getNbRevisionsToKeep(), 7u);
    QCOMPARE(read.getOnlineLogin(), QString("anna@example.com"));
}

void ProfileOverEngineTest::theDefaultNameIsTheComputersAndTheUsers()
{
    const QString computer = fromEngine(qxBackup_GetComputerName());
    const QString user = fromEngine(qxBackup_GetLogonUserName());
    // A failing call could answer with an error document, which would then become part of both
    // names and let the comparison pass.
    QVERIFY(!computer.isEmpty() && !computer.contains("<error"));
    QVERIFY(!user.isEmpty() && !user.contains("<error"));
    // The two are joined by a hyphen: computer "desk" and user "anna" give "desk-anna".
    QCOMPARE(ProfileModel::getDefaultProfileName(), computer + "-" + user);
}

QX_TEST_CLASS(ProfileOverEngineTest)
#include "ProfileOverEngineTest.moc"
