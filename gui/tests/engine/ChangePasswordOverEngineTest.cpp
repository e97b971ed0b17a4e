// ctest-label: engine
// The vault's password change dialog over the real libqxBackup, in this
// run's fresh HOME: a vault made with a password and opened, a wrong old
// password typed into the dialog shows its error and keeps the dialog open,
// the right one closes it accepted; afterwards only the new password opens
// the vault, the old one is answered "wrong_password". A vault whose name
// the rule for new names refuses ("v1.2", which the engine takes) changes
// its password all the same.
#include "support/QxTest.h"

#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "engine/OverEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "view/vault/ChangePasswordWidget.h"
#include "view/vault/PasswordHintWidget.h"

#include <QDir>
#include <QDomElement>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::core::BackupActionController;
using qx::core::lastRequestType_t;
using qx::core::RequestResult;
using qx::model::BackupProfileModel;
using qx::test::child;
using qx::test::waitFor;
using qx::view::ChangePasswordWidget;

namespace {

// The types of the events the controller dispatched, oldest first.
QStringList s_passwordEvents;

void recordPasswordEvent(const QDomElement& event, lastRequestType_t)
{
    s_passwordEvents << event.attribute("type");
}

// Opens the named vault with the password through the controller, as the
// login page does; the engine's answer: "loaded", "wrong password" or what
// else came.
QString openVault(BackupActionController& c, const QString& name, const QString& password)
{
    QString outcome;
    QObject context;
    QObject::connect(&c, &BackupActionController::signal_requestProcessed, &context,
                     [&](lastRequestType_t kind, RequestResult) {
                         if (kind == 8)
                             outcome = "loaded";
                         else if (kind == 51)
                             outcome = "wrong password";
                     });
    const QSharedPointer<BackupProfileModel> vault(new BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName(name);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
    if (!c.setCurrentProfile(name, password))
        return "refused";
    if (!waitFor([&] { return !outcome.isEmpty(); }))
        return "no answer";
    return outcome;
}

bool logOff(BackupActionController& c)
{
    bool done = false;
    QObject context;
    QObject::connect(&c, &BackupActionController::signal_loggedOff, &context, [&] { done = true; });
    return c.logOffCurrentProfile() && waitFor([&] { return done; });
}

// Types into the dialog as the user does and clicks OK; false when OK was
// not free.
bool typeAndConfirm(ChangePasswordWidget& dialog, const QString& old, const QString& password)
{
    child<QLineEdit>(dialog, "oldPasswordEdit")->setText(old);
    child<QLineEdit>(dialog, "passwordValue")->setText(password);
    child<QLineEdit>(dialog, "passwordConfValue")->setText(password);
    child<QLineEdit>(dialog, "hintValue")->setText("the new hint");
    dialog.passwordForm()->retreiveModel();
    QPushButton* ok = child<QPushButton>(dialog, "okButton");
    if (!ok->isEnabled())
        return false;
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

} // namespace

class ChangePasswordOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();

    void theEngineJudgesTheOldPasswordAndKeepsTheNewOne();
    void aVaultNamedLikeAVersionChangesItsPassword();
};

void ChangePasswordOverEngineTest::initTestCase()
{
    QVERIFY2(qx::test::startOn(QDir::homePath() + "/data"), "the engine did not start");
    BackupActionController::watchDispatchForTesting(&recordPasswordEvent);
}

void ChangePasswordOverEngineTest::cleanupTestCase()
{
    BackupActionController::watchDispatchForTesting(nullptr);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    qx::test::stop();
}

void ChangePasswordOverEngineTest::theEngineJudgesTheOldPasswordAndKeepsTheNewOne()
{
    BackupActionController& c = *BackupActionController::getInstance();
    const QSharedPointer<BackupProfileModel> made(new BackupProfileModel);
    made->setEncrypted(true);
    made->setProfileName("Travel");
    made->setProfilePassword1("old-secret1");
    made->setProfileHint("the old hint");
    c.createProfile(made);
    QCOMPARE(openVault(c, "Travel", "old-secret1"), QString("loaded"));

    const QSharedPointer<qx::model::LoginProfileModel> login = qx::model::ModelLazyFactory::getLoginProfileModel();
    ChangePasswordWidget dialog(login);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(child<QLineEdit>(dialog, "hintValue")->text(), QString("the old hint"));

    QVERIFY(typeAndConfirm(dialog, "not it", "new-secret2"));
    QVERIFY(dialog.isWaiting());
    QVERIFY(waitFor([&] { return !dialog.isWaiting(); }));
    QLabel* error = child<QLabel>(dialog, "errorLabel");
    QVERIFY(error->isVisibleTo(&dialog));
    QCOMPARE(error->text(),
             qx::core::AppActionController::translate("QT_SYNC_IHM_PASSWORD_CHANGE_ERROR"));
    QCOMPARE(finished.count(), 0);
    // The refused old password has left its field.
    QCOMPARE(child<QLineEdit>(dialog, "oldPasswordEdit")->text(), QString());

    QVERIFY(typeAndConfirm(dialog, "old-secret1", "new-secret2"));
    QVERIFY(waitFor([&] { return finished.count() == 1; }));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Nothing of the attempt stays in the profile.
    const QSharedPointer<BackupProfileModel> vault = login->getProfile().dynamicCast<BackupProfileModel>();
    QCOMPARE(vault->getProfilePasswordOld() + vault->getProfilePassword1() + vault->getProfilePassword2(),
             QString());
    QCOMPARE(vault->getProfileHint(), QString("the new hint"));

    QVERIFY(logOff(c));
    s_passwordEvents.clear();
    QCOMPARE(openVault(c, "Travel", "old-secret1"), QString("wrong password"));
    QVERIFY(s_passwordEvents.contains("wrong_password"));
    QCOMPARE(openVault(c, "Travel", "new-secret2"), QString("loaded"));
    QVERIFY(logOff(c));
}

void ChangePasswordOverEngineTest::aVaultNamedLikeAVersionChangesItsPassword()
{
    BackupActionController& c = *BackupActionController::getInstance();
    const QSharedPointer<BackupProfileModel> made(new BackupProfileModel);
    made->setEncrypted(true);
    made->setProfileName("v1.2");
    made->setProfilePassword1("old-secret1");
    c.createProfile(made);
    QCOMPARE(openVault(c, "v1.2", "old-secret1"), QString("loaded"));

    ChangePasswordWidget dialog(qx::model::ModelLazyFactory::getLoginProfileModel());
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QVERIFY2(typeAndConfirm(dialog, "old-secret1", "new-secret2"), "OK stayed disabled");
    QVERIFY(waitFor([&] { return finished.count() == 1; }));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(logOff(c));
    QCOMPARE(openVault(c, "v1.2", "new-secret2"), QString("loaded"));
    QVERIFY(logOff(c));
}

QX_TEST_CLASS(ChangePasswordOverEngineTest)
#include "ChangePasswordOverEngineTest.moc"
