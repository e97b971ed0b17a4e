// ctest-label: engine
// The message box over the real libqxBackup, started in the test's own
// HOME in the shipped edition: its texts come from the engine's catalogue,
// and the online messages shown before any online login add no link and
// leave no error for the event poller.
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "branding/WebAddresses.h"
#include "core/AppActionController.h"
#include "view/frame/MessageDialog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <qxBackup.h>

using qx::core::AppActionController;
using qx::view::MessageDialog;
using qx::view::QxWindow;

// The tests construct message dialogs against an engine started once for the class, and read the
// texts back from the dialogs' widgets. The edition is chosen first because the engine is started
// with its product number, and no test runs until the engine has announced its start. The engine's
// error flag is shared state: it is checked as clear after the start, so an error found later can
// be put down to what came in between.
class MessageDialogOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();

    void textsComeFromTheCatalogue();
    void onlineMessagesBeforeALoginHaveNoLink_data();
    void onlineMessagesBeforeALoginHaveNoLink();
};

void MessageDialogOverEngineTest::initTestCase()
{
    qx::branding::BrandingSingleton::init("LOCKVANEBRELLON",
                                          "/Applications/Morvane/RunBrellonGatewell_Mac.app");
    // The tag is set before any dialog is built, so a support address is available and the missing
    // link in the online messages isn't for want of one.
    AppActionController::setMetaTag("MORVANE_CONTACT_LINK",
                                    QString::fromLatin1(qx::branding::web::kSupportPage));
    const QString data = qx::test::scratchRoot() + "/home/data";
    QVERIFY(QDir().mkpath(data));
    qxBackup_Setup(L"2");
    const QString productId = QString::number(qx::branding::BrandingSingleton::getBranding()->getProductID());
    qxBackup_Start(data.toStdWString().c_str(), L"LOCKVANEBRELLON", productId.toStdWString().c_str(), L"1.1");
    // Starting is asynchronous: events are polled until one mentions engine_started, for ten
    // seconds at most. A null result counts as no event, and the short wait between polls lets Qt
    // handle its own events.
    QDeadlineTimer deadline(10000);
    bool started = false;
    while (!started && !deadline.hasExpired()) {
        const wchar_t* events = qxBackup_GetEvents(250);
        started = events != nullptr && QString::fromWCharArray(events).contains("engine_started");
        if (!started)
            QTest::qWait(20);
    }
    QVERIFY(started);
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

void MessageDialogOverEngineTest::cleanupTestCase()
{
    // Stop comes before TearDown, mirroring Setup followed by Start.
    qxBackup_Stop();
    qxBackup_TearDown();
}

void MessageDialogOverEngineTest::textsComeFromTheCatalogue()
{
    MessageDialog dialog;
    dialog.setTypeTitleMessage(QxWindow::Warning);
    dialog.setInfo("QT_BACKUP_BCKP_PROFILE_EMPTY_WARNING", true);
    // Comparing with the full sentence shows that the key was looked up; a dialog that displayed
    // the raw key would fail here.
    QCOMPARE(dialog.label()->text(), QString("Please plug in your backup device or create a new backup."));
    QCOMPARE(dialog.windowTitle(), QString("Warning"));
    QCOMPARE(dialog.findChild<QPushButton*>("okButton")->text(), QString("OK"));
}

void MessageDialogOverEngineTest::onlineMessagesBeforeALoginHaveNoLink_data()
{
    // These column names are what the test fetches by, so they must stay the same in both
    // functions; each row runs as a separate test with a fresh dialog.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("visiting computer") << "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_BACKUP_BTN_VISIT"
                                       << "You are actually working on a different computer than the one you "
                                          "used for your backup, so you can "
                                          "not launch a new backup.";
    QTest::newRow("quota exceeded") << "QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED"
                                    << "You exceeded the amount of data allowed by your account!";
}

void MessageDialogOverEngineTest::onlineMessagesBeforeALoginHaveNoLink()
{
    QFETCH(QString, key);
    MessageDialog dialog;
    dialog.setInfo(key, true);
    // QTEST compares the label with the current row's "text" column, so that column needs no
    // QFETCH.
    QTEST(dialog.label()->text(), "text");
    QVERIFY(!dialog.label()->text().contains("<a "));
    // The engine's refusal was cleared: the poller sees nothing.
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

QX_TEST_CLASS(MessageDialogOverEngineTest)
#include "MessageDialogOverEngineTest.moc"
