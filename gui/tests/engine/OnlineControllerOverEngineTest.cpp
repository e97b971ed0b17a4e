// ctest-label: engine
// The online account controller over the real engine, whose account and
// storage services are played by the engine's loopback HTTPS test service:
// the terms country list after the engine's start and after a proxy change,
// a wrong password's message and reason, and a login that ends logged with
// the account's space.
#include "engine/EngineTestSupport.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"

#include "engine/OnlineServices.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using qx::controller::OnlineBackupController;
using qx::core::BackupActionController;
using qx::test::OnlineServices;

namespace {

// The tests drive one online controller against services that start before the engine and stop
// after it. The setup records the country list and its change count, since the engine's start
// already triggers a fetch, then opens the profile the logins use. Login results come back
// asynchronously through signal_switchOnlineState, whose arguments are the logged state and the
// reason. Qt runs the slots in declaration order, so the wrong password is tried while nobody is
// logged in yet.
const char kAccountPassword[] = "Corr3ct-Horse";

// The codes keep the controller's order, and the comparisons depend on it: DE before FR would not
// match.
QStringList countryCodes(const OnlineBackupController& controller)
{
    QStringList codes;
    for (const qx::core::onlineCountry& country : controller.getCountries4SLAList())
        codes << country.code;
    return codes;
}

} // namespace

class OnlineControllerOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void termsListAfterTheStartAndAProxyChange();
    void aWrongPasswordIsSaidAndNotLogged();
    void aLoginEndsLoggedWithTheSpace();

  private:
    std::unique_ptr<OnlineServices> services_;
    QSharedPointer<BackupActionController> c_;
    QSharedPointer<OnlineBackupController> online_;
    QSharedPointer<qx::model::BackupProfileModel> profile_;
    // Captured during setup because the first test replaces the service's list, after which the
    // starting one can't be read back.
    QStringList listAtStart_;
    int listChangesAtStart_ = 0;
};

void OnlineControllerOverEngineTest::initTestCase()
{
    // The services must be up before startEngine, as the list fetched at the start comes from
    // them.
    services_.reset(new OnlineServices("bob@example.com", kAccountPassword, "S2"));
    qx::test::useOnlineEdition()->online = true;
    c_ = BackupActionController::getInstance();
    QVERIFY(!c_.isNull());
    online_ = OnlineBackupController::getInstance();
    // The controller is a singleton, so state from earlier use is dropped before anything is
    // counted.
    online_->resetForTesting();
    // Attached before the engine starts, or the change made during the start would go uncounted.
    QSignalSpy listChanged(online_.data(), &OnlineBackupController::signal_slaListChanged);
    QVERIFY(qx::test::startEngine(*c_));
    listAtStart_ = countryCodes(*online_);
    listChangesAtStart_ = listChanged.count();

    profile_ = qx::test::openOnlineProfile(*c_);
    QVERIFY(!profile_.isNull());
}

void OnlineControllerOverEngineTest::cleanupTestCase()
{
    // The engine goes before the services it talks to.
    qx::test::endEngine(c_);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::ProfileModel>());
    online_->resetForTesting();
    online_.clear();
    services_.reset();
}

void OnlineControllerOverEngineTest::termsListAfterTheStartAndAProxyChange()
{
    QCOMPARE(listAtStart_, QStringList({"FR", "DE"}));
    QCOMPARE(listChangesAtStart_, 1);

    // A list that differs from the starting FR and DE makes a new fetch visible; a cached answer
    // would still show the old codes.
    services_->accounts->setSlaCountries({"IT"});
    QSignalSpy listChanged(online_.data(), &OnlineBackupController::signal_slaListChanged);
    emit qx::core::AppActionController::getInstance()->signal_proxyChanged();
    // There is no wait between the emit and this check, so the fetch and its signal have to
    // complete inside the emit itself.
    QCOMPARE(listChanged.count(), 1);
    QCOMPARE(countryCodes(*online_), QStringList({"IT"}));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

void OnlineControllerOverEngineTest::aWrongPasswordIsSaidAndNotLogged()
{
    QSignalSpy state(online_.data(), &OnlineBackupController::signal_switchOnlineState);
    // Armed before the login, because a modal dialog runs its own event loop and would hold the
    // test until something answered it.
    const qx::test::ModalAnswer modal = qx::test::autoAnswerNextModal(QDialog::Accepted, 30000);
    c_->onlineLogin("bob@example.com", "not-the-password", QString());
    QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), 30000);
    QCOMPARE(state.count(), 1);
    // The first argument says whether the account is logged in, the second why not.
    QCOMPARE(state.at(0).at(0).toBool(), false);
    QCOMPARE(state.at(0).at(1).value<qx::online::onlineError_t>(), qx::online::ONLINE_ERROR_INVALID_PASSWORD);
    QVERIFY(modal.answered());
    QVERIFY2(modal.text().contains("Your password is invalid"), qPrintable(modal.text()));
    QVERIFY(!online_->getIsLogged());
}

void OnlineControllerOverEngineTest::aLoginEndsLoggedWithTheSpace()
{
    // A new spy, so the refusal from the previous test isn't taken for this login's answer.
    QSignalSpy state(online_.data(), &OnlineBackupController::signal_switchOnlineState);
    online_->loginFromGui(true);
    c_->onlineLogin("bob@example.com", kAccountPassword, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), 30000);
    online_->loginFromGui(false);
    QCOMPARE(state.at(0).at(0).toBool(), true);
    QCOMPARE(state.at(0).at(1).value<qx::online::onlineError_t>(), qx::online::ONLINE_ERROR_NONE);
    QVERIFY(online_->getIsLogged());
    QCOMPARE(online_->getLoggedAccount(), QString("bob@example.com"));
    // The space is checked without a further wait: the profile must already hold 1024 used of 2048
    // total, as text, when the state signal has been seen.
    QCOMPARE(profile_->getUsedOnlineSpace(), QString("1024"));
    QCOMPARE(profile_->getTotalOnlineSpace(), QString("2048"));
    QCOMPARE(profile_->getProviderID(), QString("2"));
    // The password kept is the engine's, never the one typed.
    QVERIFY(!profile_->getOnlinePwd().isEmpty());
    QVERIFY(profile_->getOnlinePwd() != QString(kAccountPassword));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

QX_TEST_CLASS(OnlineControllerOverEngineTest)
#include "OnlineControllerOverEngineTest.moc"
