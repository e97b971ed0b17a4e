// ctest-label: engine
// The online account form, the progress panel and the space bar over the
// real engine, whose account and storage services are played by the
// engine's loopback HTTPS test service: an account created from the form
// and logged in with the password the creation sent, a wrong password, an
// unknown account, an online backup of a small folder driving the panel to
// its end and the space bar, and the service stopped.
#include "engine/EngineTestSupport.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/DesktopSettings.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/online/OnlineFormWidget.h"
#include "view/online/OnlineRemoteWidget.h"
#include "view/online/OnlineSpaceWidget.h"

#include "engine/OnlineServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using qx::controller::OnlineBackupController;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::test::OnlineServices;
using qx::view::OnlineFormWidget;

namespace {

// Bob's password: the account is made with it in initTestCase, and the backup and stopped-service
// tests log in with it.
const char kViewsPassword[] = "Corr3ct-Horse";

// Visibility is asked relative to the form, so the answer does not depend on the form itself being
// on screen. A hidden label counts as no message, whatever text it still holds.
QString messageOf(const OnlineFormWidget& form)
{
    const QLabel* label = form.findChild<QLabel*>("errorMsgLabel");
    return label->isVisibleTo(&form) ? label->text() : QString();
}

} // namespace

// The tests share one engine, one profile and one controller state. Those that log in log out
// again at their end, because the failing logins finish by checking that nobody is logged in.
class OnlineViewsOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void anAccountIsCreatedAndLoggedIn();
    void aWrongPassword();
    void anUnknownAccount();
    void anOnlineBackupDrivesThePanelAndTheSpaceBar();
    // Has to stay last: it stops the service for good, and Qt Test runs the slots in the order
    // declared.
    void aStoppedService();

  private:
    // Kept out of the private slots, which Qt Test would take for tests.
    void login(const QString& email, const QString& password);

    std::unique_ptr<OnlineServices> services_;
    QSharedPointer<BackupActionController> c_;
    QSharedPointer<OnlineBackupController> online_;
    QSharedPointer<qx::model::BackupProfileModel> profile_;
};

void OnlineViewsOverEngineTest::initTestCase()
{
    services_.reset(new OnlineServices("bob@example.com", kViewsPassword, "S2"));
    // The same name as the resource OnlineServices adds to the storage service.
    services_->accounts->setPartnerParameter("BACKUP_RESOURCE", "Backup");
    qx::core::DesktopSettings::resetForTesting();
    qx::test::useOnlineEdition();
    const QString source = QDir::homePath() + "/online source";
    QVERIFY(qx::test::writeFile(source + "/a.txt", "alpha"));
    QVERIFY(qx::test::writeFile(source + "/sub/b.txt", "bravo"));
    // Comes after useOnlineEdition(), which resets the controller factory and sets the install
    // path; a controller fetched earlier would not be the one in use afterwards.
    c_ = BackupActionController::getInstance();
    QVERIFY(!c_.isNull());
    online_ = OnlineBackupController::getInstance();
    online_->resetForTesting();
    QVERIFY(qx::test::startEngine(*c_));
    // The two are "FR" and "DE" from OnlineServices. fillOnlineForm relies on them, since it picks
    // entry 1 of the country list.
    QCOMPARE(online_->getCountries4SLAList().size(), 2);

    profile_ = qx::test::openOnlineProfile(*c_);
    QVERIFY(!profile_.isNull());
    QVERIFY(qx::test::backUpOnly(source));
}

void OnlineViewsOverEngineTest::cleanupTestCase()
{
    // The engine goes before the services it talks to.
    qx::test::endEngine(c_);
    // The login model is shared through its factory and was given this profile by
    // openOnlineProfile, so it is emptied here rather than left holding it.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::ProfileModel>());
    online_->resetForTesting();
    online_.clear();
    services_.reset();
    qx::core::DesktopSettings::resetForTesting();
}

// Starts with the form in creation mode. One click leads to two steps, the creation and then a
// login, and each is awaited through its own signal.
void OnlineViewsOverEngineTest::anAccountIsCreatedAndLoggedIn()
{
    OnlineFormWidget form(nullptr, false);
    form.slot_localize();
    form.show();
    // Made before the click, so that neither signal can be missed.
    QSignalSpy created(&form, &OnlineFormWidget::signal_onlineAccountCreationSucceed);
    QSignalSpy state(online_.data(), &OnlineBackupController::signal_switchOnlineState);
    // Blanks around the password go with neither request.
    qx::test::fillOnlineForm(form, "new@example.com", "  N3w-Secret  ", true);
    QTest::mouseClick(form.findChild<QPushButton*>("createPushButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(created.count() == 1, 30000);
    QVERIFY(services_->accounts->hasAccount("new@example.com"));
    QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), 30000);
    QCOMPARE(state.last().at(0).toBool(), true);
    QVERIFY(online_->getIsLogged());
    QCOMPARE(online_->getLoggedAccount(), QString("new@example.com"));
    // The form was built in creation mode, so this shows that it changed over by itself once the
    // account existed.
    QVERIFY(form.isLogginMode());
    online_->logout();
}

// Logs in through a form that lives just for this call. A failed check in here returns from this
// function alone, not from the test that called it.
void OnlineViewsOverEngineTest::login(const QString& email, const QString& password)
{
    OnlineFormWidget form(nullptr, true);
    form.slot_localize();
    form.show();
    qx::test::fillOnlineForm(form, email, password, false);
    QTest::mouseClick(form.findChild<QPushButton*>("createPushButton"), Qt::LeftButton);
    // Checked right after the click, before the event loop runs again: the form must have accepted
    // its fields and sent the request.
    QVERIFY(form.isWaiting());
    // A login that succeeds tells the form nothing: the panels follow the
    // controller's state.
    QTRY_VERIFY_WITH_TIMEOUT(online_->getIsLogged(), 30000);
}

void OnlineViewsOverEngineTest::aWrongPassword()
{
    OnlineFormWidget form(nullptr, true);
    form.slot_localize();
    form.show();
    qx::test::fillOnlineForm(form, "bob@example.com", "not-the-password", false);
    // Armed before the click, because a modal dialog holds up the test until it is answered, and
    // by then nothing here could answer it.
    const qx::test::ModalAnswer modal = qx::test::autoAnswerNextModal(QDialog::Accepted, 30000);
    QTest::mouseClick(form.findChild<QPushButton*>("createPushButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isWaiting(), 30000);
    QVERIFY(modal.answered());
    QVERIFY2(modal.text().contains("Your password is invalid"), qPrintable(modal.text()));
    // The controller said it; the form only stopped waiting.
    QCOMPARE(messageOf(form), QString());
    QVERIFY(!online_->getIsLogged());
}

// Unlike a wrong password, this is told in the form's own label. The password field is emptied
// too.
void OnlineViewsOverEngineTest::anUnknownAccount()
{
    OnlineFormWidget form(nullptr, true);
    form.slot_localize();
    form.show();
    qx::test::fillOnlineForm(form, "nobody@example.com", "whatever1", false);
    QTest::mouseClick(form.findChild<QPushButton*>("createPushButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isWaiting(), 30000);
    QCOMPARE(messageOf(form), AppActionController::translate("QT_BACKUP_BCKP_ONLINE_ACCOUNT_NOT_EXIST"));
    QCOMPARE(form.findChild<QLineEdit*>("passwordLineEdit")->text(), QString());
    QVERIFY(!online_->getIsLogged());
}

void OnlineViewsOverEngineTest::anOnlineBackupDrivesThePanelAndTheSpaceBar()
{
    qx::view::OnlineRemoteWidget panel(nullptr, true);
    qx::view::OnlineSpaceWidget bar;
    // As the logged-in page does.
    connect(profile_.data(), &qx::model::BackupProfileModel::signal_updateOnlineSpace, &bar, [this, &bar] {
        bar.updateSpaceBar(profile_->getUsedOnlineSpace().toLongLong(),
                           profile_->getTotalOnlineSpace().toLongLong());
    });
    login("bob@example.com", kViewsPassword);
    // Repeats login()'s last check because a failure there does not stop this test, which would
    // otherwise go on to click without an account.
    QVERIFY(online_->getIsLogged());

    QSignalSpy ended(online_.data(), &OnlineBackupController::signal_onlineBackupEnded);
    QTest::mouseClick(panel.findChild<QPushButton*>("remoteBtn"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 60000);
    // Read without another wait, as are the message and the bar below: the panel must have settled
    // by the time the end signal is seen.
    QVERIFY(!panel.isRunning());
    QCOMPARE(panel.findChild<QLabel*>("progressMessage")->text(),
             AppActionController::translate("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END"));
    const QProgressBar* progress = panel.findChild<QProgressBar*>("onlineProgressBar");
    QCOMPARE(progress->value(), progress->maximum());
    QVERIFY(panel.findChild<QPushButton*>("remoteBtn")->isEnabled());
    // Just the digit is looked for, so the total of 2048 matches whether it is shown in bytes or
    // as 2 kilobytes. The wait is needed because the space arrives after the backup's end.
    QTRY_VERIFY_WITH_TIMEOUT(bar.findChild<QLabel*>("sizeMessageLabel")->text().contains("2"), 30000);
    // With 1024 of 2048 used the bar is half full, which must still count as normal.
    QCOMPARE(bar.findChild<QProgressBar*>("spaceProgressBar")->property("color").toString(),
             QString("normal"));
    online_->logout();
}

void OnlineViewsOverEngineTest::aStoppedService()
{
    // The engine goes on running, so the login below is a valid request with no one to answer it.
    services_->service->stop();
    OnlineFormWidget form(nullptr, true);
    form.slot_localize();
    form.show();
    qx::test::fillOnlineForm(form, "bob@example.com", kViewsPassword, false);
    // Whether a dialog appeared is not checked; arming the answer keeps one from blocking the test
    // if it does.
    const qx::test::ModalAnswer modal = qx::test::autoAnswerNextModal(QDialog::Accepted, 30000);
    QTest::mouseClick(form.findChild<QPushButton*>("createPushButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isWaiting(), 60000);
    // Here the reason stands in the form, whereas after a wrong password the form's label stays
    // empty.
    QCOMPARE(messageOf(form), AppActionController::translate("QT_BACKUP_ONLINE_DOWN"));
    QVERIFY(!online_->getIsLogged());
}

QX_TEST_CLASS(OnlineViewsOverEngineTest)
#include "OnlineViewsOverEngineTest.moc"
