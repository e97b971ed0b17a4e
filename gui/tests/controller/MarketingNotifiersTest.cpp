// The marketing notifiers and the desktop notifier: the settings file, the
// invitation's recurrence under a set clock, the warning bands, the timers
// (scaled) and the desktop notifier's notices.
#include "controller/ControllerTestSupport.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "controller/DesktopNotifier.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/DesktopBackupActionController.h"
#include "core/DesktopSettings.h"
#include "core/InstallPathSingleton.h"
#include "core/MarketingNotifierSettings.h"
#include "core/MarketingNotifiers.h"
#include "core/TextDate.h"
#include "model/SyncLogModel.h"
#include "model/SyncStartModel.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using qx::core::MarketingNotifierSettings;
using qx::core::MarketTiming;
using qx::core::RecurringNotifs;
using qx::model::BackupProfileModel;
using qx::model::ModelLazyFactory;

namespace {

// A Friday afternoon with zero seconds and no milliseconds, so text forms that stop at whole
// seconds can give it back unchanged. Expected strings such as "20240315T143000" and "Fri Mar 15
// 14:30:00 2024" are this value written out; changing it means changing them too.
const QDateTime kNow(QDate(2024, 3, 15), QTime(14, 30, 0));

// Fills a profile and makes it the logged-in one, replacing the profile set before. An empty login
// stands for a user without an online account, and then the password stays empty too. Total and
// used space are decimal byte counts held as text, as gib() makes them.
QSharedPointer<BackupProfileModel> openProfile(const QString& folder, const QDateTime& created,
                                               const QString& login = QString(), const QString& total = "0",
                                               const QString& used = "0")
{
    const QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    profile->setProfileName("Work");
    profile->setProfileDestination(folder);
    profile->setCreationDate(created);
    profile->setOnlineLogin(login);
    profile->setOnlinePwd(login.isEmpty() ? QString() : QString("pw"));
    profile->setTotalOnlineSpace(total);
    profile->setUsedOnlineSpace(used);
    ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    return profile;
}

// GiB to a byte count in text, cut to whole bytes: gib(3) gives "3221225472".
QString gib(double count)
{
    return QString::number(qint64(count * 1073741824.0));
}

// The desktop notifier with its notices recorded: "type ms text". The
// record is set before the notifier is made, so that what its constructor
// shows is recorded too.
class ShownList {
  public:
    ShownList()
    {
        // The callback holds this object's address, so the object has to stay where it was made
        // until its destructor takes the callback away. The setter is static and not tied to one
        // notifier: when a second recorder is made, its callback is the one set last.
        qx::controller::DesktopNotifier::setSinkForTesting([this](const QString& text, qx::view::SysTrayType type,
                                                                  int ms) {
            shown << QString("%1 %2 %3").arg(int(type)).arg(ms).arg(text);
        });
    }
    ~ShownList() { qx::controller::DesktopNotifier::setSinkForTesting(nullptr); }
    QStringList shown;
};

// The order of the base classes matters. ShownList comes first, so the callback is in place before
// the DesktopNotifier constructor runs, and on destruction it is removed only after the notifier
// base has gone. Swapping the bases would lose the notices shown at construction. The tray pointer
// is null because the tests read the record and not a tray.
class RecordingNotifier : public ShownList, public qx::controller::DesktopNotifier {
  public:
    RecordingNotifier() : DesktopNotifier(QSharedPointer<qx::view::SysTray>()) {}
};

// What every test of this file sets: a desktop edition, an install folder,
// the clock at kNow and short timers.
class Fixture {
  public:
    // Each test makes its Fixture first, before settings and notifiers, so that they are destroyed
    // before it and never outlive its clock or its folders.
    Fixture()
    {
        qx::fake::reset();
        qx::core::ActionControllerLazyFactory::reset();
        qx::core::AppActionController::release();
        edition = edition::makeTest();
        edition->desktop = true;
        qx::core::InstallPathSingleton::setInstallPath(install.path(), false);
        qx::core::DesktopSettings::resetForTesting();
        now = kNow;
        // The clock reads the member at each call, so a test moves time by assigning f.now, even
        // while a notifier is running. Time stands still otherwise: waiting in the event loop runs
        // timers but does not bring a due date closer.
        MarketTiming::setClockForTesting([this] { return now; });
        MarketTiming::setLengthsForTesting(60, 40, 40);
        qx::controller::DesktopNotifier::resetForTesting();
    }
    // Undoes the static state so that the next test starts clean. The clock callback points into
    // this object and has to be taken away here, while the member it reads still exists.
    ~Fixture()
    {
        ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
        MarketTiming::setClockForTesting(nullptr);
        MarketTiming::setLengthsForTesting(0, 0, 0);
        qx::core::DesktopSettings::resetForTesting();
        qx::core::ActionControllerLazyFactory::reset();
        qx::core::AppActionController::release();
    }

    QSharedPointer<edition::TestEdition> edition;
    QTemporaryDir install;
    // The profile destination in most tests. It is a temporary folder of its own, apart from the
    // install folder, and both are deleted with the Fixture.
    QTemporaryDir data;
    QDateTime now;
};

} // namespace

// Checks the settings file by itself, without notifiers: when values are kept, when they are
// dropped and what is left on disk after the object has gone. The tests need no Fixture because
// they set neither clock nor profile.
class MarketingSettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void roundTripAndEmptiedOnDestruction();
    void unusable();
    void folderGoneAndNewPath();
    void foreignFileReadsAsAbsent();
    void textDatesInTheCLocale();
};

void MarketingSettingsTest::roundTripAndEmptiedOnDestruction()
{
    QTemporaryDir dir;
    const QString file = MarketingNotifierSettings::fileNameIn(dir.path());
    {
        MarketingNotifierSettings settings(dir.path());
        QCOMPARE(settings.getValue("G", "k", "default"), QString("default"));
        settings.setValue("G", "k", "v");
        QCOMPARE(settings.getValue("G", "k", QString()), QString("v"));
    }
    {
        // Opened only after the block above has destroyed the settings object, since it is the
        // destructor that empties the file. Inside that block the value would still be there.
        QSettings written(file, QSettings::IniFormat);
        QVERIFY(written.allKeys().isEmpty());
    }
}

void MarketingSettingsTest::unusable()
{
    QTemporaryDir dir;
    const QString file = MarketingNotifierSettings::fileNameIn(dir.path());
    {
        // The inner block matters: QSettings writes its changes out on destruction at the latest,
        // so the value is in the file before the object under test opens it.
        QSettings before(file, QSettings::IniFormat);
        before.setValue("G/k", "kept");
    }
    {
        MarketingNotifierSettings settings(dir.path());
        QCOMPARE(settings.getValue("G", "k", QString()), QString("kept"));
        settings.setUnusable();
        // Unusable differs from absent. An absent key returns the caller's default, while unusable
        // settings return a null string even though a default was given, so a caller can tell the
        // two apart.
        QVERIFY(settings.getValue("G", "k", "default").isNull());
        settings.setValue("G", "k", "dropped");
        // Still unusable at another folder.
        QTemporaryDir other;
        settings.setNewPath(other.path());
        QVERIFY(settings.getValue("G", "k", "default").isNull());
    }
    // The value that was there before has survived both the dropped write and the destruction.
    // Unusable settings must not empty their file as usable ones do.
    QSettings after(file, QSettings::IniFormat);
    QCOMPARE(after.value("G/k").toString(), QString("kept"));
}

void MarketingSettingsTest::folderGoneAndNewPath()
{
    QTemporaryDir root;
    const QString first = root.path() + "/first";
    const QString second = root.path() + "/second";
    QVERIFY(QDir().mkpath(first));
    QVERIFY(QDir().mkpath(second));
    {
        MarketingNotifierSettings settings(first);
        settings.setValue("G", "k", "one");
        // Moving is not the same as destroying: the value stays behind in the old file and is not
        // carried over to the new one, which is why the read further down finds nothing.
        settings.setNewPath(second);
        // The old file got its pending value; the new one starts empty.
        QCOMPARE(QSettings(MarketingNotifierSettings::fileNameIn(first), QSettings::IniFormat).value("G/k").toString(),
                 QString("one"));
        QCOMPARE(settings.getValue("G", "k", QString()), QString());
        settings.setValue("G", "k", "two");
        QCOMPARE(settings.getValue("G", "k", QString()), QString("two"));
        // The folder is deleted while the settings still point to it. From then on they act as
        // unusable ones do, returning null in place of the default, and neither the write of
        // "three" nor the destructor at the end of the block may create the folder again.
        QVERIFY(QDir(second).removeRecursively());
        QVERIFY(settings.getValue("G", "k", "default").isNull());
        settings.setValue("G", "k", "three");
    }
    // Nothing was made again where the folder went.
    QVERIFY(!QFile::exists(second));
}

void MarketingSettingsTest::foreignFileReadsAsAbsent()
{
    QTemporaryDir dir;
    QFile file(MarketingNotifierSettings::fileNameIn(dir.path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    static const char foreign[] = "\x00\xff[[[=\n\x01garbage";
    // The size is passed because the data begins with a zero byte, at which a plain C string would
    // end. One is taken off sizeof to leave out the terminator added by the compiler.
    file.write(QByteArray(foreign, sizeof foreign - 1));
    file.close();
    MarketingNotifierSettings settings(dir.path());
    QCOMPARE(settings.getValue("OnlineBackupFirstBackup", "firstBackupDone", QString()), QString());
    // Nothing is compared after this write. It is enough that writing to such a file, and the
    // destruction that follows, come to an end normally.
    settings.setValue("OnlineBackupFirstBackup", "firstBackupDone", "true");
}

void MarketingSettingsTest::textDatesInTheCLocale()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString text = qx::core::toTextDate(kNow);
    // The default locale is put back before the first comparison, because a failing QCOMPARE
    // returns from the function at once and would leave French set for the tests that run later.
    QLocale::setDefault(before);
    QCOMPARE(text, QString("Fri Mar 15 14:30:00 2024"));
    QCOMPARE(qx::core::fromTextDate(text), kNow);
    // The form Qt wrote under French reads as nothing.
    QVERIFY(!qx::core::fromTextDate("ven. mars 15 14:30:00 2024").isValid());
    QVERIFY(!qx::core::fromTextDate(QString()).isValid());
}

// Checks the recurrence rule and the quota bands as plain functions fed by tables, then the
// notifiers themselves with real but shortened timers and a profile that decides whether they have
// work to do.
class MarketingNotifiersTest : public QObject {
    Q_OBJECT

  private slots:
    void due_data();
    void due();
    void haveToPopupStoresTheTime();
    void randomTags();
    void quotaBands_data();
    void quotaBands();
    void noActivityReminder();
    void invitationAfterTheLastOfTwoBackupEnds();
    void invitationTextIsEscaped();
    void loginEndsLeaveOneTimer();
};

// The rows describe two periods. In the first seven calendar days, the day of creation included,
// the invitation is due when nothing is stored or a full day has passed since the last one. Later
// it is due only on the creation's day of the month, from the creation's time of day on.
void MarketingNotifiersTest::due_data()
{
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QDateTime>("last");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("due");
    const QDateTime created(QDate(2024, 3, 1), QTime(9, 0));
    QTest::newRow("first week, nothing stored") << created << QDateTime() << created.addDays(3) << true;
    QTest::newRow("first week, under a day") << created << created.addDays(2) << created.addDays(2).addSecs(86399)
                                             << false;
    // The limit itself counts: 86400 seconds after the last popup is due, 86399 in the row above
    // is not.
    QTest::newRow("first week, a day") << created << created.addDays(2) << created.addDays(2).addSecs(86400) << true;
    QTest::newRow("seventh day") << created << QDateTime() << QDateTime(QDate(2024, 3, 7), QTime(23, 0)) << true;
    // Days are counted by date and not in blocks of 24 hours. For a creation on March 1 at 9:00,
    // March 8 at 0:01 is less than seven full days later, yet already the eighth day, so the first
    // week is over.
    QTest::newRow("eighth day") << created << QDateTime() << QDateTime(QDate(2024, 3, 8), QTime(0, 1)) << false;
    QTest::newRow("ninth day") << created << QDateTime() << created.addDays(9) << false;
    QTest::newRow("monthly day") << created << created.addSecs(60) << created.addMonths(2) << true;
    // The stored time plays no part on the monthly day: even a popup stored at this very moment
    // leaves it due.
    QTest::newRow("monthly day, just stored") << created << created.addMonths(1) << created.addMonths(1) << true;
    QTest::newRow("monthly day, before the hour") << created << QDateTime() << created.addMonths(1).addSecs(-60)
                                                  << false;
    // A day missing from a month is skipped and not moved to the month's last day. Created on
    // January 31, the invitation is not due on February 29 or April 30, but it is on March 31.
    const QDateTime on31(QDate(2024, 1, 31), QTime(9, 0));
    QTest::newRow("31st, February's last day") << on31 << QDateTime() << QDateTime(QDate(2024, 2, 29), QTime(12, 0))
                                               << false;
    QTest::newRow("31st, April 30") << on31 << QDateTime() << QDateTime(QDate(2024, 4, 30), QTime(12, 0)) << false;
    QTest::newRow("31st, March 31") << on31 << QDateTime() << QDateTime(QDate(2024, 3, 31), QTime(12, 0)) << true;
}

void MarketingNotifiersTest::due()
{
    QFETCH(QDateTime, created);
    QFETCH(QDateTime, last);
    QFETCH(QDateTime, now);
    QFETCH(bool, due);
    QCOMPARE(RecurringNotifs::isDue(created, last, now), due);
}

void MarketingNotifiersTest::haveToPopupStoresTheTime()
{
    Fixture f;
    // Created two days before the clock's time, so the first-week rule applies and one day between
    // popups is what counts.
    openProfile(f.data.path(), kNow.addDays(-2));
    const QSharedPointer<MarketingNotifierSettings> settings(new MarketingNotifierSettings(f.data.path()));
    RecurringNotifs recurring(settings);
    QVERIFY(recurring.haveToPopup());
    QCOMPARE(settings->getValue("OnlineBackupFirstBackup", "lastPopupDate", QString()), QString("20240315T143000"));
    f.now = kNow.addSecs(3600);
    QVERIFY(!recurring.haveToPopup());
    // A refused popup leaves the stored time alone. Had the refusal at 15:30 been stored, the
    // check at 14:30 the next day would see only 23 hours and refuse as well.
    QCOMPARE(settings->getValue("OnlineBackupFirstBackup", "lastPopupDate", QString()), QString("20240315T143000"));
    f.now = kNow.addSecs(86400);
    QVERIFY(recurring.haveToPopup());
}

void MarketingNotifiersTest::randomTags()
{
    // The second pair of parentheses is needed: without it the line would declare a function and
    // not an object. Null settings are enough here, as drawing a tag does not use them.
    RecurringNotifs recurring((QSharedPointer<MarketingNotifierSettings>()));
    QSet<QString> seen;
    // Stops as soon as three different tags were seen. The cap of 300 draws only keeps a broken
    // draw from looping for ever; with three equally likely tags, missing one in that many draws
    // is practically impossible.
    for (int i = 0; i < 300 && seen.size() < 3; ++i)
        seen.insert(recurring.getRandomTag());
    QCOMPARE(seen, QSet<QString>({"QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION", "QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION_2",
                                  "QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION_3"}));
}

void MarketingNotifiersTest::quotaBands_data()
{
    QTest::addColumn<double>("totalGiB");
    QTest::addColumn<double>("usedShare");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("due");
    const QList<double> sizes{0, 1, 4, 5, 6, 10};
    const QList<int> dayCounts{6, 7, 29, 30};
    const QList<double> shares{0.799, 0.8, 1.0};
    for (double size : sizes)
        for (int days : dayCounts)
            for (double share : shares) {
                // Two bands with a gap on either side of the small one. From 1 to 4 GiB a warning
                // needs more than 6 days, from 6 GiB on more than 29, and the sizes 0 and 5 never
                // warn. With 80 percent used after 7 days, 4 GiB is due and 10 GiB is not; after
                // 30 days both are.
                const bool small = size >= 1 && size <= 4;
                const bool big = size >= 6;
                const bool due = share >= 0.8 && ((small && days > 6) || (big && days > 29));
                QTest::addRow("%g GiB %d days %g", size, days, share) << size << share << days << due;
            }
}

void MarketingNotifiersTest::quotaBands()
{
    QFETCH(double, totalGiB);
    QFETCH(double, usedShare);
    QFETCH(int, days);
    QFETCH(bool, due);
    const qint64 total = qint64(totalGiB * 1073741824.0);
    // Rounded up so that the share never falls below the one asked for. For 1 GiB, 0.8 gives
    // 858993459.2 bytes; cut down to 858993459 this would be just under 80 percent and the row for
    // exactly 0.8 would fail.
    const QString used = QString::number(qint64(std::ceil(double(total) * usedShare)));
    QCOMPARE(qx::core::OnlineBackupQuotaWarningMarketNotifier::isWarningDue(used, QString::number(total), days), due);
}

void MarketingNotifiersTest::noActivityReminder()
{
    Fixture f;
    openProfile(f.data.path(), kNow.addDays(-60), "me@example.org", gib(3));
    const QSharedPointer<MarketingNotifierSettings> settings(new MarketingNotifierSettings(f.data.path()));
    // Exactly seven days back, the shortest gap at which the reminder is expected. It is stored
    // before the notifier is made, so the notifier finds it from its first check on.
    settings->setValue("OnlineBackupNoActivity", "lastActivity", qx::core::toTextDate(kNow.addDays(-7)));
    qx::core::OnlineBackupNoActivityMarketNotifier notifier(settings);
    QSignalSpy fired(&notifier, &qx::core::AbstractMarketNotifier::signal_fire);
    QVERIFY(notifier.isChecking());
    QTRY_COMPARE(fired.size(), 1);
    QCOMPARE(fired.at(0).at(0).toString(),
             qx::core::AppActionController::translate("QT_DESKTOP_MARKETNOTIF_ONLINE_NOMORE_USE"));
    // Firing stores the current time as the last activity. That is what keeps the later ticks
    // silent: the clock stands still, so the gap they see is zero.
    QCOMPARE(settings->getValue("OnlineBackupNoActivity", "lastActivity", QString()), qx::core::toTextDate(kNow));
    // Later ticks within the week: nothing more; the checks go on.
    QTest::qWait(200);
    QCOMPARE(fired.size(), 1);
    QVERIFY(notifier.isChecking());
    // An account of 10 GiB ends the checks at its first tick.
    openProfile(f.data.path(), kNow.addDays(-60), "me@example.org", gib(10));
    QTRY_VERIFY(!notifier.isChecking());
}

void MarketingNotifiersTest::invitationAfterTheLastOfTwoBackupEnds()
{
    Fixture f;
    openProfile(f.data.path(), kNow.addDays(-1));
    const QSharedPointer<MarketingNotifierSettings> settings(new MarketingNotifierSettings(f.data.path()));
    qx::core::OnlineBackupNotCreated5MarketNotifier notifier(settings);
    QSignalSpy fired(&notifier, &qx::core::AbstractMarketNotifier::signal_fire);
    const auto progress = ModelLazyFactory::getSyncStartModel();
    emit progress->signal_syncEnded("COMPLETE", 0, "1");
    QCOMPARE(settings->getValue("OnlineBackupFirstBackup", "firstBackupDone", QString()), QString("true"));
    // The first completed backup stores a popup time one day back, not the current time. A full
    // day then seems to have passed, so the invitation is due at once and not only tomorrow.
    QCOMPARE(settings->getValue("OnlineBackupFirstBackup", "lastPopupDate", QString()), QString("20240314T143000"));
    // A second end while the first invitation is still waiting must not add another one: a single
    // firing is expected for both, and the wait after it would show a late second.
    emit progress->signal_syncEnded("COMPLETE", 0, "2");
    QVERIFY(notifier.isPending());
    QTRY_COMPARE(fired.size(), 1);
    QVERIFY(!notifier.isPending());
    QTest::qWait(200);
    QCOMPARE(fired.size(), 1);
    QVERIFY(fired.at(0).at(0).toString().contains("<a href='https://"));

    // With an online login and the invitation not due: a pending one stops.
    emit progress->signal_syncEnded("COMPLETE", 0, "3");
    QVERIFY(notifier.isPending());
    openProfile(f.data.path(), kNow.addDays(-1), "me@example.org");
    emit progress->signal_syncEnded("COMPLETE", 0, "4");
    QVERIFY(!notifier.isPending());
}

void MarketingNotifiersTest::invitationTextIsEscaped()
{
    Fixture f;
    const QString text = qx::core::OnlineBackupNotCreated5MarketNotifier::invitationText(
        "QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION", QUrl("https://example.org/a b?x='1'&y=<2>"));
    // The expected texts go through the same HTML escaping, so the test holds whatever characters
    // the translations contain.
    const auto tr = [](const char* key) { return qx::core::AppActionController::translate(key).toHtmlEscaped(); };
    // The address stands in an attribute closed by single quotes, and toHtmlEscaped leaves a
    // single quote as it is. It therefore has to arrive as %27, or the attribute would end early.
    // The ampersand becomes an entity, the space and angle brackets are percent-encoded.
    QCOMPARE(text, tr("QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION") +
                       " <a href='https://example.org/a%20b?x=%271%27&amp;y=%3C2%3E'>" +
                       tr("QT_BACKUP_BCKP_SETTINGS_PANEL_LEARN_MORE") + "</a>");
}

void MarketingNotifiersTest::loginEndsLeaveOneTimer()
{
    Fixture f;
    // The last two lengths are made long so that no check comes up, and perhaps ends its own
    // timer, while timers are being counted.
    MarketTiming::setLengthsForTesting(60, 100000, 100000);
    openProfile(f.data.path(), kNow.addDays(-60), "me@example.org", gib(3), gib(3));
    const QSharedPointer<MarketingNotifierSettings> settings(new MarketingNotifierSettings(f.data.path()));
    qx::core::OnlineBackupQuotaWarningMarketNotifier quota(settings);
    qx::core::OnlineBackupNoActivityMarketNotifier noActivity(settings);
    const auto actions = qx::core::BackupActionController::getInstance();
    // Counts the timers registered on the object itself. A QTimer member registers under its own
    // address and would not be counted, so a notifier changed to use one would show 0 here.
    const auto timers = [](QObject* o) { return QAbstractEventDispatcher::instance()->registeredTimers(o).size(); };
    QCOMPARE(timers(&quota), 1);
    QCOMPARE(timers(&noActivity), 1);
    const QDomElement none;
    // Each of these signals may start the checks anew, but it has to replace the running timer. A
    // timer added at every login would show as a count above 1.
    emit actions->signal_processOnlineAccount(none, qx::core::REQ_ONLINE_SET_CREDENTIAL_END);
    emit actions->signal_processOnlineAccount(none, qx::core::REQ_ONLINE_SET_CREDENTIAL_END);
    emit actions->signal_processOnlineAccount(none, qx::core::REQ_ONLINE_SET_CREDENTIAL_BEGIN);
    QCOMPARE(timers(&quota), 1);
    QCOMPARE(timers(&noActivity), 1);
}

// Calls the notifier's slots directly for the texts, and goes through the action controller's
// signals for login, move and unplugging, where the life of the settings object is what is
// checked.
class DesktopNotifierTest : public QObject {
    Q_OBJECT

  private slots:
    void messages_data();
    void messages();
    void oneLiveBackupNoticePerProcess();
    void lastBackupReminder();
    void oldFrenchDateCountsAsNow();
    void loginLogoffAndDevice();
};

// The column logKind is 0 for a backup and 1 for a restore. The column shown holds type,
// milliseconds and translation key, parted by spaces; an empty one means that no notice may
// appear.
void DesktopNotifierTest::messages_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("logKind");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("shown");
    QTest::newRow("preparation, backup") << "pre" << "" << 0 << false << "0 5000 QT_BACKUP_BCKP_BACKUP_IN_PROGRESS";
    QTest::newRow("preparation, restore") << "pre" << "" << 1 << false
                                          << "0 5000 QT_BACKUP_BCKP_RESTORE_PANEL_STATUS_RESTORING";
    QTest::newRow("complete with errors, restore") << "end" << "COMPLETE" << 1 << true
                                                   << "1 5000 QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR";
    QTest::newRow("complete with errors, backup") << "end" << "COMPLETE" << 0 << true
                                                  << "1 5000 QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR";
    QTest::newRow("complete, restore") << "end" << "COMPLETE" << 1 << false
                                       << "0 5000 QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_COPY_END";
    QTest::newRow("complete, backup") << "end" << "COMPLETE" << 0 << false
                                      << "0 5000 QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END";
    QTest::newRow("interrupted, restore") << "end" << "INTERRUPTED" << 1 << false
                                          << "2 5000 BCKP_RESTORE_PANEL_RESTORE_INTERRUPTED";
    // The error flag is set here on purpose: an interruption is reported as such even when errors
    // were logged, while a complete run with errors gets a text of its own.
    QTest::newRow("interrupted, backup") << "end" << "INTERRUPTED" << 0 << true
                                         << "2 5000 BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED";
    QTest::newRow("unknown end") << "end" << "UNKNOWN" << 0 << false << "";
    // The state is compared with case, so this is an unknown end and shows nothing.
    QTest::newRow("lower-case end") << "end" << "complete" << 0 << false << "";
    QTest::newRow("online begin") << "online" << "<event type=\"online_backup_begin\"/>" << 0 << false
                                  << "0 5000 QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_BEGIN";
    QTest::newRow("online end") << "online" << "<event type=\"online_backup_end\"/>" << 0 << false
                                << "0 5000 QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END";
    QTest::newRow("online, other") << "online" << "<event type=\"online_backup_error\"/>" << 0 << false << "";
    QTest::newRow("online, not XML") << "online" << "online_backup_end" << 0 << false << "";
    QTest::newRow("unplugged") << "device" << "true" << 0 << false << "2 5000 QT_BCKP_NOTIF_DEVICE_UNPLUG";
    QTest::newRow("plugged back") << "device" << "false" << 0 << false << "0 5000 QT_BCKP_NOTIF_DEVICE_PLUGIN";
    QTest::newRow("logical volume") << "volume" << "" << 0 << false << "";
    // Market texts come ready to show. They are neither translated nor escaped, and they stay for
    // 8000 ms where the other notices have 5000.
    QTest::newRow("market text") << "market" << "<b>as given</b>" << 0 << false << "3 8000 <b>as given</b>";
}

void DesktopNotifierTest::messages()
{
    QFETCH(QString, slot);
    QFETCH(QString, argument);
    QFETCH(int, logKind);
    QFETCH(bool, error);
    QFETCH(QString, shown);
    Fixture f;
    // A last backup dated now keeps the constructor's reminder out of the record, so that the list
    // holds only what the called slot shows.
    qx::core::DesktopSettings::setLastBackupDate();
    RecordingNotifier notifier;
    ModelLazyFactory::getSyncStartModel()->setTypeLog(logKind);
    ModelLazyFactory::getSyncLogModel()->setError(error);
    if (slot == "pre")
        notifier.slot_preSyncEnded();
    else if (slot == "end")
        notifier.slot_syncEnded(argument, 0, QString());
    else if (slot == "online")
        notifier.slot_processOnlineBackup(argument);
    else if (slot == "device")
        notifier.slot_devicePlugged(argument == "true");
    else if (slot == "volume")
        notifier.slot_logicalVolumeEvent("/media/x", true);
    else
        notifier.slot_processMarketMessage(argument);
    // Both models come from a static factory and outlast this row. They are set back before the
    // comparison because a failing QCOMPARE returns at once.
    ModelLazyFactory::getSyncStartModel()->setTypeLog(0);
    ModelLazyFactory::getSyncLogModel()->setError(false);
    QStringList expected;
    if (!shown.isEmpty()) {
        // Takes everything from the third field on, so a text with spaces stays whole: "3 8000
        // <b>as given</b>" splits into "3 8000" and "<b>as given</b>".
        const QString key = shown.section(' ', 2);
        const QString text = slot == "market" ? key : qx::core::AppActionController::translate(key);
        expected << shown.section(' ', 0, 1) + " " + text;
    }
    QCOMPARE(notifier.shown, expected);
}

void DesktopNotifierTest::oneLiveBackupNoticePerProcess()
{
    Fixture f;
    qx::core::DesktopSettings::setLastBackupDate();
    RecordingNotifier notifier;
    const QString backedUp = "<event><status>BACKEDUP</status><uri>/home/me/a.txt</uri></event>";
    notifier.slot_processLiveBackup(backedUp);
    notifier.slot_processLiveBackup(backedUp);
    QCOMPARE(notifier.shown,
             QStringList{"0 5000 " + qx::core::AppActionController::translate("QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_BACKEDUP") +
                         " /home/me/a.txt"});
    // A first call without an event element uses the process's turn too.
    qx::controller::DesktopNotifier::resetForTesting();
    RecordingNotifier other;
    other.slot_processLiveBackup("<nothing/>");
    other.slot_processLiveBackup("<event><status>UPDATED</status><uri>/b</uri></event>");
    QVERIFY(other.shown.isEmpty());
}

void DesktopNotifierTest::lastBackupReminder()
{
    Fixture f;
    const QString reminder = "3 8000 " + qx::core::AppActionController::translate("QT_DESKTOP_BACKUP_NOMORE_USE");
    // Six days: nothing; seven: at construction, then at each daily tick.
    f.now = QDateTime::currentDateTime().addDays(6);
    qx::core::DesktopSettings::setLastBackupDate();
    {
        RecordingNotifier notifier;
        QVERIFY(notifier.shown.isEmpty());
    }
    // The clock is read after the date was stored, so at least seven full days lie between them.
    // The stored date itself stays unchanged from the first half.
    f.now = QDateTime::currentDateTime().addDays(7);
    RecordingNotifier notifier;
    // No event loop has run since construction, so no tick can have come yet and this one notice
    // is the constructor's. Three or more below then mean that at least two ticks followed.
    QCOMPARE(notifier.shown, QStringList{reminder});
    QTRY_VERIFY(notifier.shown.size() >= 3);
    QCOMPARE(notifier.shown.count(reminder), notifier.shown.size());
}

void DesktopNotifierTest::oldFrenchDateCountsAsNow()
{
    Fixture f;
    // The first value is a date in a form that cannot be read, the second no date at all. Read
    // correctly, the first would lie more than a year before kNow and bring up the reminder, so
    // the empty record shows that it was not used.
    for (const QString& stored : {QString("jeu. janv. 5 10:00:00 2023"), QString()}) {
        qx::core::DesktopSettings::resetForTesting();
        {
            // The block ends the QSettings object and so writes the file before the settings are
            // reset and read again.
            QSettings file(qx::core::DesktopSettings::fileName(), QSettings::IniFormat);
            file.setValue("lastBackupDate", stored);
        }
        qx::core::DesktopSettings::resetForTesting();
        RecordingNotifier notifier;
        QVERIFY(notifier.shown.isEmpty());
        // The unreadable value was also replaced: the file now holds a date in the readable form,
        // close to the system time. The hour of tolerance leaves room for a slow run.
        const QDateTime written = qx::core::fromTextDate(qx::core::DesktopSettings::getLastBackupDate());
        QVERIFY(written.isValid());
        QVERIFY(qAbs(written.secsTo(QDateTime::currentDateTime())) < 3600);
    }
}

void DesktopNotifierTest::loginLogoffAndDevice()
{
    Fixture f;
    qx::core::DesktopSettings::setLastBackupDate();
    openProfile(f.data.path(), kNow.addDays(-1));
    RecordingNotifier notifier;
    const auto actions = qx::core::DesktopBackupActionController::getInstance();
    QVERIFY(!actions.isNull());
    // The settings live in the folder named after the profile below its destination, here "Work",
    // the name given by openProfile. It is created before the login because the settings do not
    // make a missing folder.
    const QString folder = f.data.path() + "/Work";
    const QString file = MarketingNotifierSettings::fileNameIn(folder);
    QVERIFY(QDir().mkpath(folder));
    const auto stored = [&file] { return QSettings(file, QSettings::IniFormat).value("G/k").toString(); };

    emit actions->signal_loggedIn();
    QVERIFY(!notifier.marketSettings().isNull());
    notifier.marketSettings()->setValue("G", "k", "v");
    // A new login replaces the settings; the old ones empty the file.
    emit actions->signal_loggedIn();
    // An empty result depends on the notifier letting go of the old object at the second login:
    // the file is emptied by its destructor, so anything still holding it would leave "v" behind.
    QCOMPARE(stored(), QString());
    notifier.marketSettings()->setValue("G", "k", "v2");
    emit actions->signal_loggedOff();
    QVERIFY(notifier.marketSettings().isNull());
    QCOMPARE(stored(), QString());

    // The folder moved while logged in: the settings follow it.
    emit actions->signal_loggedIn();
    const QString moved = f.data.path() + "/Moved";
    QVERIFY(QDir().mkpath(moved + "/Work"));
    // The destination changes before the signal is sent, since the signal carries no path and the
    // new one can only be found in the profile.
    ModelLazyFactory::getLoginProfileModel()->getProfile()->setProfileDestination(moved);
    emit actions->signal_profileMoved();
    notifier.marketSettings()->setValue("G", "k", "there");
    QCOMPARE(QSettings(MarketingNotifierSettings::fileNameIn(moved + "/Work"), QSettings::IniFormat)
                 .value("G/k")
                 .toString(),
             QString("there"));
    // Put back without a signal; the next login takes its folder from the profile and so returns
    // to the first file.
    ModelLazyFactory::getLoginProfileModel()->getProfile()->setProfileDestination(f.data.path());

    // Unplugged: neither read nor written until the next login, and the
    // file is left as it was.
    emit actions->signal_loggedIn();
    notifier.marketSettings()->setValue("G", "k", "kept");
    // The argument true means unplugged. Plugging the device back in with false does not revive
    // the settings, which is why the read after it still returns null and not the default "d".
    emit actions->signal_devicePlugged(true);
    emit actions->signal_devicePlugged(false);
    QVERIFY(notifier.marketSettings()->getValue("G", "k", "d").isNull());
    emit actions->signal_loggedOff();
    QCOMPARE(stored(), QString("kept"));
}

QX_TEST_CLASS(MarketingSettingsTest)
QX_TEST_CLASS(MarketingNotifiersTest)
QX_TEST_CLASS(DesktopNotifierTest)
#include "MarketingNotifiersTest.moc"
