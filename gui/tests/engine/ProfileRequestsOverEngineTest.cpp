// ctest-label: engine
// The backup controller's profile and size requests over the real
// libqxBackup, in this run's fresh HOME, the engine's events coming through
// the poller: creation (made, existing, names the engine refuses, a full
// disk in a private mount namespace), opening with the right and a wrong
// password, the password change and the reopening with the old and new
// ones, log-off, the deletion of an unknown profile and of a name the
// engine refuses, a size estimate over a folder of known sizes, and the
// capacity of a tmpfs.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "engine/OverEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <qxBackup.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::InstallPathSingleton;
using qx::core::lastRequestType_t;
using qx::core::RequestResult;
using qx::model::BackupOptionsModel;
using qx::model::BackupProfileModel;
using qx::model::ProfileModel;
using qx::test::kNoMounts;
using qx::test::startOn;
using qx::test::stop;
using qx::test::waitFor;

namespace {

// The types of the events the dispatch handled, oldest first.
QStringList s_events;

// Installed by initTestCase() as the dispatch watcher and removed in cleanupTestCase(). It keeps
// only the event's type, so the tests can check which engine events came and in what order; the
// request kind is ignored here because Recorder notes it from the controller's signals.
void recordEvent(const QDomElement& event, lastRequestType_t)
{
    s_events << event.attribute("type");
}

// The controller's profile signals, in order, as text.
class Recorder {
  public:
    // Takes the raw pointer, so the caller must keep the controller alive while signals are
    // expected. Connections are made here, which means only what is reported after construction is
    // recorded.
    explicit Recorder(BackupActionController* c)
    {
        QObject::connect(c, &BackupActionController::signal_requestProcessed, &context_,
                         [this](lastRequestType_t kind, RequestResult r) {
                             // A success gives "kind 5", an error appends its code after a space,
                             // as in "kind 5 65719".
                             lines << QString("kind %1%2").arg(int(kind)).arg(r.isError() ? " " + r.getCode() : "");
                         });
        QObject::connect(c, &BackupActionController::signal_loggedIn, &context_, [this] { lines << "loggedIn"; });
        QObject::connect(c, &BackupActionController::signal_loggedOff, &context_, [this] { lines << "loggedOff"; });
        // The brackets keep an empty result visible: "pwdChange []" is the accepted change,
        // "pwdChange [WRONG_PWD]" the refused one.
        QObject::connect(c, &BackupActionController::signal_pwdChangeResult, &context_,
                         [this](const QString& result) { lines << "pwdChange [" + result + "]"; });
        QObject::connect(c, &BackupActionController::signal_profileDeleted, &context_,
                         [this] { lines << "profileDeleted"; });
    }
    // Compares whole lines, so has("kind 8") stays false for a "kind 8" that carries an error
    // code, and a wait on it then runs to its limit.
    bool has(const QString& line) const { return lines.contains(line); }
    QStringList lines;

  private:
    // The receiver of the connections, whose lambdas capture this. Declared after lines, it is
    // destroyed first, which disconnects them before lines goes away.
    QObject context_;
};

// Builds a fresh model that shares nothing with earlier ones of the same name. The hint is always
// "a hint", so any other hint read after an opening must have come from the engine's side.
QSharedPointer<BackupProfileModel> profileNamed(const QString& name, const QString& password = QString())
{
    const QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    profile->setProfileName(name);
    profile->setProfilePassword1(password);
    profile->setProfileHint("a hint");
    return profile;
}

// For failures once startOn() has been called: stops the engine before the child returns 1. The
// printed text is the reason for the failure.
int requestFail(const QString& what)
{
    std::printf("%s\n", what.toLocal8Bit().constData());
    stop();
    return 1;
}

// Runs in a mount namespace of its own: a 64 MiB tmpfs is measured, and a
// profile is created while the data folder's small tmpfs is full.
int tmpfsChild(int, char**)
{
    const QString home = QDir::homePath();
    const QString measured = home + "/measured";
    const QString full = home + "/full";
    // The mount points must exist before mount() is called on them.
    QDir().mkpath(measured);
    QDir().mkpath(full);
    // The second mount is tried only if the first worked, so errno belongs to the one that failed.
    // The 4 MiB and 400 inodes are kept small so that both can be used up quickly below.
    if (::mount("none", measured.toLocal8Bit().constData(), "tmpfs", 0, "size=64m,mode=0755") != 0 ||
        ::mount("none", full.toLocal8Bit().constData(), "tmpfs", 0, "size=4m,nr_inodes=400,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return kNoMounts;
    }
    // The data folder lies inside the small tmpfs, so the filler beside it takes the engine's
    // space too. The engine has to start first, while there is still room for its own files.
    if (!startOn(full + "/data"))
        return requestFail("the engine did not start on the small tmpfs");
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();

    BackupOptionsModel options;
    c->getDeviceCapacity(&options, measured);
    // The capacity is counted in MiB: the tmpfs mounted with size=64m must give 64.
    if (options.getDeviceCapacity() != 64u)
        return requestFail(QString("capacity %1 in place of 64").arg(options.getDeviceCapacity()));

    // Every byte and every inode of the data folder's tmpfs taken: the
    // profile's folders cannot be made.
    QFile filler(full + "/filler");
    if (!filler.open(QIODevice::WriteOnly))
        return requestFail("cannot fill the tmpfs");
    const QByteArray block(64 * 1024, 'x');
    // flush() is needed because QFile buffers: write() alone could report success for bytes the
    // full tmpfs then refuses. At 64 KiB a block, 4 MiB is reached after 64 blocks at most.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    // Each folder takes one inode. The bound of 1000 lies above the 400 the tmpfs allows, so the
    // loop ends by a failing mkdir and not by its count.
    for (int i = 0; i < 1000 && QDir(full).mkdir(QString("inode-%1").arg(i)); ++i) {
    }

    Recorder seen(c.data());
    c->createProfile(profileNamed("big", "secret"));
    // Compared without waiting, because createProfile() reports its result before it returns.
    if (seen.lines != QStringList("kind 5 65761"))
        return requestFail("a creation on a full disk: " + seen.lines.join(", "));
    stop();
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(ProfileTmpfsChild, tmpfsChild)

} // namespace

// The slots run in the order declared and share one engine and one data folder. Profiles are not
// removed between tests, so each test creates its own names ("work", "after", "sizes"); a reused
// name would be refused as existing. Only the full disk test runs an engine of its own, in a
// child.
class ProfileRequestsOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void createOpenChangeAndLogOff();
    void namesTheEngineRefusesCreateNothing();
    void deletion();
    void anEstimateCountsTheFolder();
    void fullDiskAndCapacityOnTmpfs();

  private:
    QSharedPointer<BackupActionController> c_;
    QString data_;
    QStringList namesListed();
    bool open(const QSharedPointer<BackupProfileModel>& profile, const QString& password, Recorder& seen);
};

void ProfileRequestsOverEngineTest::initTestCase()
{
    data_ = QDir::homePath() + "/data";
    QVERIFY2(startOn(data_), "the engine did not start");
    c_ = BackupActionController::getInstance();
    // Set once for all tests; init() empties the list before each of them.
    BackupActionController::watchDispatchForTesting(&recordEvent);
}

// Undoes initTestCase() in reverse: the watcher goes first, then this reference to the controller,
// and the engine is stopped last.
void ProfileRequestsOverEngineTest::cleanupTestCase()
{
    BackupActionController::watchDispatchForTesting(nullptr);
    c_.reset();
    stop();
}

void ProfileRequestsOverEngineTest::init()
{
    s_events.clear();
}

// Leaves no current profile for the next test, and fails the test that left an engine error set.
void ProfileRequestsOverEngineTest::cleanup()
{
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<ProfileModel>());
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

QStringList ProfileRequestsOverEngineTest::namesListed()
{
    QList<QSharedPointer<ProfileModel> > list;
    c_->listProfiles(list);
    QStringList names;
    for (const auto& profile : list)
        names << profile->getProfileName();
    // Sorted so that two listings can be compared whatever order the engine gives them in.
    names.sort();
    return names;
}

// Makes the profile the current one and asks the engine to open it; true
// when "profile_loaded" or "wrong_password" came.
bool ProfileRequestsOverEngineTest::open(const QSharedPointer<BackupProfileModel>& profile, const QString& password,
                                         Recorder& seen)
{
    // Set before the request, since the tests read the outcome, such as the stored hint, from this
    // same object.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    // Cleared before asking: a "kind 8" left from an earlier opening would end the wait at once.
    seen.lines.clear();
    if (!c_->setCurrentProfile(profile->getProfileName(), password))
        return false;
    // Kind 8 is the successful opening and kind 51 the wrong password. Both return true, so
    // callers must compare seen.lines to learn which one came.
    return waitFor([&] { return seen.has("kind 8") || seen.has("kind 51"); });
}

void ProfileRequestsOverEngineTest::createOpenChangeAndLogOff()
{
    Recorder seen(c_.data());
    c_->createProfile(profileNamed("work", "old secret"));
    c_->createProfile(profileNamed("work", "another"));
    // The second creation is refused with 65719 and leaves the first profile as it was: "old
    // secret" still opens it below.
    QCOMPARE(seen.lines, QStringList({"kind 5", "kind 5 65719"}));
    QVERIFY(namesListed().contains("work"));

    const QSharedPointer<BackupProfileModel> work = profileNamed("work");
    QVERIFY(open(work, "not it", seen));
    QCOMPARE(seen.lines, QStringList({"kind 51"}));
    QVERIFY(open(work, "old secret", seen));
    QCOMPARE(seen.lines, QStringList({"loggedIn", "kind 8"}));
    QCOMPARE(work->getProfileHint(), QString("a hint"));

    // A wrong old password, then the change.
    work->setProfilePasswordOld("not it");
    // The new password and hint stay set for both attempts; only the old password is replaced
    // before the second.
    work->setProfilePassword1("new secret");
    work->setProfileHintNew("the new hint");
    seen.lines.clear();
    // True means only that the request was taken. Even with a wrong old password the refusal comes
    // later, through the signal.
    QVERIFY(c_->changeProfilePassword());
    QVERIFY(waitFor([&] { return !seen.lines.isEmpty(); }));
    QCOMPARE(seen.lines, QStringList({"pwdChange [WRONG_PWD]"}));
    work->setProfilePasswordOld("old secret");
    seen.lines.clear();
    QVERIFY(c_->changeProfilePassword());
    QVERIFY(waitFor([&] { return !seen.lines.isEmpty(); }));
    QCOMPARE(seen.lines, QStringList({"pwdChange []"}));
    QCOMPARE(work->getProfileHint(), QString("the new hint"));

    seen.lines.clear();
    QVERIFY(c_->logOffCurrentProfile());
    QVERIFY(waitFor([&] { return seen.has("loggedOff"); }));
    QVERIFY(s_events.indexOf("logoff_begin_event") < s_events.indexOf("logoff_end_event"));

    // Only the new password opens it now; the hint was stored.
    const QSharedPointer<BackupProfileModel> again = profileNamed("work");
    QVERIFY(open(again, "old secret", seen));
    QCOMPARE(seen.lines, QStringList({"kind 51"}));
    QVERIFY(open(again, "new secret", seen));
    QCOMPARE(seen.lines, QStringList({"loggedIn", "kind 8"}));
    // The model was built with "a hint", so this value can only have come with the opening.
    QCOMPARE(again->getProfileHint(), QString("the new hint"));
    QVERIFY(c_->logOffCurrentProfile());
    QVERIFY(waitFor([&] { return seen.has("loggedOff"); }));
}

void ProfileRequestsOverEngineTest::namesTheEngineRefusesCreateNothing()
{
    const QStringList before = namesListed();
    // Hidden entries are included, so a stray dot file or folder in the data folder would show as
    // well.
    const QStringList entries = QDir(data_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    Recorder seen(c_.data());
    const QStringList refused{"/", "\\", ".", ".."};
    for (const QString& name : refused) {
        seen.lines.clear();
        c_->createProfile(profileNamed(name, "secret"));
        QCOMPARE(seen.lines, QStringList({"kind 5 65737"}));
        QVERIFY2(!c_->setCurrentProfile(name, "secret"), qPrintable(name));
        // Checked for each name, so an error left by one cannot be mistaken for the next one's.
        QCOMPARE(qxBackup_IsErrorSet(), 0);
    }
    QCOMPARE(namesListed(), before);
    QCOMPARE(QDir(data_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
    // Nothing was opened: the first load event is the one of a later
    // opening.
    c_->createProfile(profileNamed("after", "secret"));
    QVERIFY(open(profileNamed("after"), "wrong", seen));
    QCOMPARE(seen.lines, QStringList({"kind 51"}));
    QCOMPARE(s_events.filter(QRegularExpression("^(profile_loaded|wrong_password)$")),
             QStringList({"wrong_password"}));
}

void ProfileRequestsOverEngineTest::deletion()
{
    Recorder seen(c_.data());
    // Taken, and the outcome comes as events.
    QVERIFY(c_->deleteProfile(profileNamed("nobody")));
    // profileDeleted is signalled even though the engine answers with deleteprofile_error; the
    // signal marks the end of the request, not its success.
    QVERIFY(waitFor([&] { return seen.has("profileDeleted"); }));
    QCOMPARE(s_events.filter("deleteprofile"), QStringList({"deleteprofile_begin", "deleteprofile_error"}));

    // Refused at once, nothing left pending, and no event of it comes
    // before those of the next deletion.
    seen.lines.clear();
    s_events.clear();
    QVERIFY(!c_->deleteProfile(profileNamed("a/b")));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    QVERIFY(c_->deleteProfile(profileNamed("nobody either")));
    QVERIFY(waitFor([&] { return seen.has("profileDeleted"); }));
    // Exactly one line: the refused "a/b" added none of its own.
    QCOMPARE(seen.lines, QStringList({"profileDeleted"}));
    QCOMPARE(s_events.filter("deleteprofile"), QStringList({"deleteprofile_begin", "deleteprofile_error"}));
}

void ProfileRequestsOverEngineTest::anEstimateCountsTheFolder()
{
    // Files of known sizes, one of them a folder down.
    const QString source = QDir::homePath() + "/estimated";
    const QList<QPair<QString, int> > files{{"a.txt", 1000}, {"b.bin", 23456}, {"sub/c.doc", 789}};
    // Adds up to 1000 + 23456 + 789 = 25245 bytes, the figure the estimate must match exactly.
    quint64 total = 0;
    for (const auto& file : files) {
        // Makes the parent folder first, since opening a QFile for writing does not create "sub".
        QDir().mkpath(QFileInfo(source + "/" + file.first).path());
        QFile out(source + "/" + file.first);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(QByteArray(file.second, 'e')), qint64(file.second));
        total += quint64(file.second);
    }

    Recorder seen(c_.data());
    c_->createProfile(profileNamed("sizes", "secret"));
    const QSharedPointer<BackupProfileModel> sizes = profileNamed("sizes");
    QVERIFY(open(sizes, "secret", seen));
    QCOMPARE(seen.lines, QStringList({"loggedIn", "kind 8"}));

    const QSharedPointer<BackupOptionsModel> options = sizes->getOptionModel();
    options->selectSyncRuleLocation(qx::model::LOCAL);
    options->selectAllFiles(true);
    QDomDocument targets;
    targets.setContent("<targets><target>" + source + "/</target></targets>");
    options->setTargets(targets.documentElement().childNodes());

    seen.lines.clear();
    c_->startSizeEstimator(options, false);
    // On a timeout the message lists the events that did come, to show how far the estimate got.
    QVERIFY2(waitFor([&] { return seen.has("kind 35"); }), qPrintable(s_events.join(' ')));
    QCOMPARE(options->getDeviceSizeEstimated(), total);
    // The last size_estimate must precede the first size_end, so no estimate may arrive after the
    // end was announced.
    QVERIFY(s_events.lastIndexOf("size_estimate") < s_events.indexOf("size_end"));

    QVERIFY(c_->logOffCurrentProfile());
    QVERIFY(waitFor([&] { return seen.has("loggedOff"); }));
}

// The mounts need a private namespace, so the work is done by tmpfsChild() in a child process. A
// machine that cannot provide this skips the test instead of failing it.
void ProfileRequestsOverEngineTest::fullDiskAndCapacityOnTmpfs()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("ProfileTmpfsChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(ProfileRequestsOverEngineTest)
#include "ProfileRequestsOverEngineTest.moc"
