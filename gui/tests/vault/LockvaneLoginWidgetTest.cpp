// The vault login page over the fake engine (texts "T(key)"): the vaults in
// the engine's order with the first one's language, another vault's
// language and the hint, logging in by button and keys, the error line, the
// vault limit, the two-step deletion with its pop-up; and the re-entry page,
// which checks the typed text against the login model's verifier.
#include "support/QxTest.h"

#include "DialogSequence.h"
#include "branding/EditionSupport.h"
#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "support/ScriptedVaults.h"
#include "support/ViewSupport.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/vault/LockvaneLoginWidget.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::core::AppActionController;
using qx::fake::Answer;
using qx::model::ModelLazyFactory;
using qx::test::child;
using qx::view::LockvaneLoginWidget;
using qx::view::LockvaneSleepLoginWidget;

namespace logintest {

using qx::test::scriptVaults;

// Counts the calls since qx::fake::reset() in init(), so a test starts from 0.
int deleteCalls()
{
    return int(qx::fake::calls("qxBackup_DeleteProfile").size());
}

// Uses isVisibleTo() rather than isVisible(), so it also answers for a page that was not shown
// yet. A hidden line gives an empty string even if its label still holds an old text.
QString errorLine(const QWidget& page)
{
    const QLabel* line = child<QLabel>(page, "passwordErrorMsg");
    return line->isVisibleTo(&page) ? line->text() : QString();
}

// There is no pop-up before the first deletion, nor after slot_profileDeletedUpdate(), hence the
// null check. isVisible() needs the page itself to be shown.
bool pleaseWaitShown(const LockvaneLoginWidget& page)
{
    return page.pleaseWait() != nullptr && page.pleaseWait()->isVisible();
}

} // namespace logintest

// The page reads the vaults in its constructor, so the engine's answers must be scripted before it
// is created. init() gives three vaults, and tests that need others script them first. The chosen
// vault is followed through the shared login model, the language through AppActionController.
class LockvaneLoginWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void theFirstVaultsLanguageComesBeforeTheFirstShow();
    void anotherVaultSwitchesLanguageAndResetsTheHint();
    void aVaultWithoutHintShowsThePrefix();
    void aDamagedVaultIsMarkedAndSaysWhy();
    void keys_data();
    void keys();
    void typingHidesTheError();
    void theVaultLimitWarns();
    void belowTheLimitANewVaultIsAskedOnce();
    void aCancelledDeletionSendsNothing_data();
    void aCancelledDeletionSendsNothing();
    void aRefusedDeletionEndsThePopup();
    void theDeletionsEndRefreshesTheList();
    void deletingTheLastVaultEmptiesTheList();
    void reentry_data();
    void reentry();
    void reentryShowsOnlyThePassword();
};

// Clears the fake engine, controllers and models before anything is scripted, as each of them
// would carry one test's state into the next.
void LockvaneLoginWidgetTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
    edition::make("LOCKVANEBRELLON");
    // Starts from English so that the switch to the first vault's French can be seen.
    AppActionController::getInstance()->setLanguage("EN");
    // Each entry is name, language and hint. "Work|DA|" is a Danish vault with an empty hint.
    logintest::scriptVaults({"Travel|FR|blue sky", "Work|DA|", "Home|EN|door"});
}

void LockvaneLoginWidgetTest::cleanup()
{
    // Choosing a vault changes the language in AppActionController, which is not released here, so
    // it has to be set back by hand.
    AppActionController::getInstance()->setLanguage("EN");
    qx::core::ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
}

// The page is never shown, so everything checked here must be done by the constructor: the list
// filled, entry 0 chosen, the language moved from EN to FR, and the model set to Travel.
void LockvaneLoginWidgetTest::theFirstVaultsLanguageComesBeforeTheFirstShow()
{
    LockvaneLoginWidget page(true);
    QVERIFY(!page.isVisible());
    const QComboBox* list = child<QComboBox>(page, "vaultList");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), QString("Travel"));
    QCOMPARE(list->itemText(2), QString("Home"));
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(AppActionController::getInstance()->getLanguage(), QString("FR"));
    QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getProfile()->getProfileName(), QString("Travel"));
    QCOMPARE(child<QLabel>(page, "selectVaultLabel")->text(), QString("T(QT_XW_SELECT_VAULT)"));
    QCOMPARE(child<QPushButton>(page, "addButton")->toolTip(), QString("T(QT_QJ_NEW_VAULT_TOOLTIP)"));
    // The delete button carries no text.
    QCOMPARE(child<QPushButton>(page, "deleteButton")->text(), QString());
    QCOMPARE(logintest::errorLine(page), QString());
}

// The hint link has two states: a question that can be clicked, and the hint itself, disabled.
// Choosing another vault must bring back the first state, or the hint of Travel would stay under
// Home.
void LockvaneLoginWidgetTest::anotherVaultSwitchesLanguageAndResetsTheHint()
{
    LockvaneLoginWidget page(true);
    page.show();
    QPushButton* hint = child<QPushButton>(page, "hintLink");
    QCOMPARE(hint->text(), QString("T(QT_QJ_NEED_HINT)"));
    QTest::mouseClick(hint, Qt::LeftButton);
    QCOMPARE(hint->text(), QString("T(QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT): blue sky"));
    QVERIFY(!hint->isEnabled());

    // Index 2 is "Home|EN|door", so the language goes from FR to EN and the next hint is "door".
    child<QComboBox>(page, "vaultList")->setCurrentIndex(2);
    QCOMPARE(AppActionController::getInstance()->getLanguage(), QString("EN"));
    QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getProfile()->getProfileName(), QString("Home"));
    QCOMPARE(hint->text(), QString("T(QT_QJ_NEED_HINT)"));
    QVERIFY(hint->isEnabled());
    QTest::mouseClick(hint, Qt::LeftButton);
    QCOMPARE(hint->text(), QString("T(QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT): door"));
}

// Index 1 is "Work|DA|". Its empty hint is still shown after the prefix, so the text ends with the
// colon and a space.
void LockvaneLoginWidgetTest::aVaultWithoutHintShowsThePrefix()
{
    LockvaneLoginWidget page(true);
    page.show();
    child<QComboBox>(page, "vaultList")->setCurrentIndex(1);
    QCOMPARE(AppActionController::getInstance()->getLanguage(), QString("DA"));
    QTest::mouseClick(child<QPushButton>(page, "hintLink"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>(page, "hintLink")->text(), QString("T(QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT): "));
}

// The list joins two engine answers: the plain list gives the order, and a name found only in the
// extended list comes last. That makes Travel 0, Hurt 1, Work 2 and Locked 3, the indexes used
// below.
void LockvaneLoginWidgetTest::aDamagedVaultIsMarkedAndSaysWhy()
{
    // "Hurt" is in the plain list but does not read; "Locked" only the
    // extended list names.
    qx::fake::setAnswer("qxBackup_ListProfiles",
                        Answer(L"<profiles><name>Travel</name><name>Hurt</name><name>Work</name></profiles>"));
    qx::fake::setAnswer("qxBackup_ListProfilesExt",
                        Answer(L"<profiles><profile name=\"Hurt\" damaged=\"settings\" />"
                               L"<profile name=\"Locked\" damaged=\"permission\" />"
                               L"<profile name=\"Travel\" /><profile name=\"Work\" /></profiles>"));
    LockvaneLoginWidget page(true);
    page.show();
    QComboBox* list = child<QComboBox>(page, "vaultList");
    QStringList shown;
    // Joins name, mark and tooltip into one string per entry, so a single comparison covers all
    // three. An undamaged vault must have neither icon nor tooltip, leaving its bare name.
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemText(i) + (list->itemIcon(i).isNull() ? "" : " [mark] ") +
                     list->itemData(i, Qt::ToolTipRole).toString();
    QCOMPARE(shown, (QStringList{"Travel", "Hurt [mark] T(QT_QJ_DAMAGE_VAULT_LISTED)", "Work",
                                 "Locked [mark] T(QT_QJ_DAMAGE_VAULT_LISTED)"}));
    QLineEdit* password = child<QLineEdit>(page, "passwordLineEdit");
    // Typed for Travel; it must be gone once a damaged vault is chosen.
    password->setText("typed");

    list->setCurrentIndex(1);
    QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getProfile()->getDamage(), QString("settings"));
    QCOMPARE(logintest::errorLine(page), QString("T(QT_QJ_DAMAGE_VAULT_SETTINGS)"));
    QVERIFY(!password->isEnabled());
    QVERIFY(password->text().isEmpty());
    QVERIFY(!child<QPushButton>(page, "hintLink")->isVisible());
    QVERIFY(!child<QPushButton>(page, "changePasswordLink")->isVisible());
    // The language stays the one of the vault chosen before.
    QCOMPARE(AppActionController::getInstance()->getLanguage(), QString("FR"));
    QSignalSpy open(&page, &LockvaneLoginWidget::signal_openProfile);
    QTest::mouseClick(child<QPushButton>(page, "loginBtn"), Qt::LeftButton);
    // Login is not blocked for a damaged vault: the page still emits, and leaves the outcome to
    // whoever receives the signal.
    QCOMPARE(open.count(), 1);

    // From one damaged vault straight to another: the reason must change with it, from settings to
    // permission.
    list->setCurrentIndex(3);
    QCOMPARE(logintest::errorLine(page), QString("T(QT_QJ_DAMAGE_VAULT_PERMISSION)"));

    // A readable vault again: everything back.
    list->setCurrentIndex(2);
    QCOMPARE(logintest::errorLine(page), QString());
    QVERIFY(password->isEnabled());
    QVERIFY(child<QPushButton>(page, "hintLink")->isVisible());
    QVERIFY(child<QPushButton>(page, "changePasswordLink")->isVisible());
    // Work can be read, so its own language is taken again, replacing the FR kept during the
    // damaged entries.
    QCOMPARE(AppActionController::getInstance()->getLanguage(), QString("DA"));
}

void LockvaneLoginWidgetTest::keys_data()
{
    // Keys and modifiers travel as int, a type QtTest columns take without registration, and are
    // cast back in keys().
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("logins");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    // The keypad's Enter is a key of its own and arrives with KeypadModifier, so a check for
    // Return alone or for no modifiers would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0;
}

// Types a password, sends the key, then clicks the button. Return gives 1 login and then 2, while
// Tab gives 0 and then 1.
void LockvaneLoginWidgetTest::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, logins);
    LockvaneLoginWidget page(true);
    page.show();
    // focusWidget() is null while no window of the program is active, so the focus check below has
    // to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QSignalSpy open(&page, &LockvaneLoginWidget::signal_openProfile);
    QLineEdit* password = child<QLineEdit>(page, "passwordLineEdit");
    QCOMPARE(QApplication::focusWidget(), password);
    QTest::keyClicks(password, "s3cret");
    QTest::keyClick(password, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(open.count(), logins);
    // The password reaches the model only with a login; after Tab or Escape the model's copy is
    // still empty.
    QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getTypedPassword(), logins ? QString("s3cret") : QString());
    // The login button does the same, and the field keeps its text.
    QTest::mouseClick(child<QPushButton>(page, "loginBtn"), Qt::LeftButton);
    QCOMPARE(open.count(), logins + 1);
    QCOMPARE(password->text(), QString("s3cret"));
}

// The error must survive the page's own emptying of the field and go away at the first key typed
// by the user.
void LockvaneLoginWidgetTest::typingHidesTheError()
{
    LockvaneLoginWidget page(true);
    page.show();
    child<QLineEdit>(page, "passwordLineEdit")->setText("refused1");
    // Invoked by name. invokeMethod() returns false when no slot of that name and signature
    // exists, which QVERIFY turns into a failure.
    QVERIFY(QMetaObject::invokeMethod(&page, "slot_profileOpenError", Q_ARG(bool, false)));
    QCOMPARE(logintest::errorLine(page), QString("T(QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR)"));
    // The refused password has left the field; the line stays.
    QCOMPARE(child<QLineEdit>(page, "passwordLineEdit")->text(), QString());
    QTest::keyClick(child<QLineEdit>(page, "passwordLineEdit"), Qt::Key_X);
    QCOMPARE(logintest::errorLine(page), QString());
}

void LockvaneLoginWidgetTest::theVaultLimitWarns()
{
    const QSharedPointer<edition::TestEdition> limited = edition::makeTest();
    // Equal to the three scripted vaults, so the limit is already reached.
    // belowTheLimitANewVaultIsAskedOnce() uses 4, leaving room for one.
    limited->maxProfiles = 3;
    LockvaneLoginWidget page(true);
    page.show();
    QSignalSpy asked(&page, &LockvaneLoginWidget::signal_newProfile);
    // Must be prepared before the click: the warning is modal and would hold mouseClick() until
    // someone answers it.
    qx::test::ModalAnswer warning = qx::test::autoAnswerNextModal(QDialog::Accepted);
    QTest::mouseClick(child<QPushButton>(page, "addButton"), Qt::LeftButton);
    QVERIFY(warning.answered());
    QVERIFY2(warning.text().contains("T(QT_BACKUP_MAX_PROFILES)"), qPrintable(warning.text()));
    QCOMPARE(asked.count(), 0);
}

// Two clicks give one signal, so a double click on the button cannot ask for two creation pages.
void LockvaneLoginWidgetTest::belowTheLimitANewVaultIsAskedOnce()
{
    const QSharedPointer<edition::TestEdition> limited = edition::makeTest();
    limited->maxProfiles = 4;
    LockvaneLoginWidget page(true);
    page.show();
    QSignalSpy asked(&page, &LockvaneLoginWidget::signal_newProfile);
    QTest::mouseClick(child<QPushButton>(page, "addButton"), Qt::LeftButton);
    // The page is still there for this click, as nothing in the test takes up the first signal.
    QTest::mouseClick(child<QPushButton>(page, "addButton"), Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
}

void LockvaneLoginWidgetTest::aCancelledDeletionSendsNothing_data()
{
    // One answer per expected dialog. With only Rejected, the second dialog must not appear at
    // all.
    QTest::addColumn<QList<int> >("answers");
    QTest::newRow("first step") << QList<int>{QDialog::Rejected};
    QTest::newRow("second step") << QList<int>{QDialog::Accepted, QDialog::Rejected};
}

// The number of dialogs shown has to equal the number of answers: 1 when the first is refused, 2
// when the second is. In both cases no delete call goes out and no pop-up is left.
void LockvaneLoginWidgetTest::aCancelledDeletionSendsNothing()
{
    QFETCH(QList<int>, answers);
    LockvaneLoginWidget page(true);
    page.show();
    vaulttest::DialogSequence dialogs(answers);
    QTest::mouseClick(child<QPushButton>(page, "deleteButton"), Qt::LeftButton);
    QCOMPARE(dialogs.shown(), answers.size());
    QCOMPARE(logintest::deleteCalls(), 0);
    QVERIFY(!logintest::pleaseWaitShown(page));
    // The first dialog also has a check box; its label is recorded after the question.
    QCOMPARE(dialogs.seen.first(), QString("T(QT_SYNC_INIT_QUESTION)\n[box] T(QT_SYNC_MESSAGE_READED)"));
    if (answers.size() == 2)
        QCOMPARE(dialogs.seen.last(), QString("T(QT_SYNC_INIT_CONFIRMATION)"));
}

// Runs two deletions on one page: the first leaves the pop-up waiting for an end the fake engine
// does not send, and the second fails at once and must take that pop-up down.
void LockvaneLoginWidgetTest::aRefusedDeletionEndsThePopup()
{
    LockvaneLoginWidget page(true);
    page.show();
    QSignalSpy empty(&page, &LockvaneLoginWidget::signal_profileListEmpty);
    // A first deletion the engine takes leaves its pop-up up...
    {
        // The braces end this sequence before the next is built, so the two do not compete for the
        // same dialogs.
        vaulttest::DialogSequence dialogs({QDialog::Accepted, QDialog::Accepted});
        QTest::mouseClick(child<QPushButton>(page, "deleteButton"), Qt::LeftButton);
    }
    QVERIFY(logintest::pleaseWaitShown(page));
    // ...a refused one ends it, as nothing will end it later.
    qx::fake::setAnswer("qxBackup_DeleteProfile", Answer::error(L"1", L"FATAL", L"Can't delete profile"));
    {
        vaulttest::DialogSequence dialogs({QDialog::Accepted, QDialog::Accepted});
        QTest::mouseClick(child<QPushButton>(page, "deleteButton"), Qt::LeftButton);
    }
    // Two calls show that the second deletion did reach the engine and was refused there, not
    // stopped on the page.
    QCOMPARE(logintest::deleteCalls(), 2);
    QVERIFY(!logintest::pleaseWaitShown(page));
    QCOMPARE(logintest::errorLine(page), QString("T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"));
    // After the refusal the three vaults remain listed, and no empty list is reported.
    QCOMPARE(child<QComboBox>(page, "vaultList")->count(), 3);
    QCOMPARE(empty.count(), 0);
}

// The deletion has two halves: the click sends the call and shows the pop-up, and
// slot_profileDeletedUpdate() later ends it and reads the list again.
void LockvaneLoginWidgetTest::theDeletionsEndRefreshesTheList()
{
    LockvaneLoginWidget page(true);
    page.show();
    child<QComboBox>(page, "vaultList")->setCurrentIndex(1);
    {
        vaulttest::DialogSequence dialogs({QDialog::Accepted, QDialog::Accepted});
        QTest::mouseClick(child<QPushButton>(page, "deleteButton"), Qt::LeftButton);
    }
    const auto calls = qx::fake::calls("qxBackup_DeleteProfile");
    QCOMPARE(int(calls.size()), 1);
    // The call names the vault chosen in the list, Work at index 1, and not the first one.
    QCOMPARE(QString::fromStdWString(calls.at(0).args.at(0)), QString("Work"));
    QVERIFY(logintest::pleaseWaitShown(page));

    // The fake engine removes nothing by itself, so the shorter list is scripted before the slot
    // reads it.
    logintest::scriptVaults({"Travel|FR|blue sky", "Home|EN|door"});
    QSignalSpy empty(&page, &LockvaneLoginWidget::signal_profileListEmpty);
    page.slot_profileDeletedUpdate();
    // The pop-up is not just hidden: the page no longer holds one.
    QCOMPARE(page.pleaseWait(), nullptr);
    QCOMPARE(child<QComboBox>(page, "vaultList")->count(), 2);
    QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getProfile()->getProfileName(), QString("Travel"));
    QCOMPARE(empty.count(), 0);
}

// As in the test before, but the new list is empty: one signal_profileListEmpty, no entries, and
// the pop-up gone.
void LockvaneLoginWidgetTest::deletingTheLastVaultEmptiesTheList()
{
    // Replaces the three vaults of init(), so that the one deletion leaves none.
    logintest::scriptVaults({"Travel|FR|blue sky"});
    LockvaneLoginWidget page(true);
    page.show();
    {
        vaulttest::DialogSequence dialogs({QDialog::Accepted, QDialog::Accepted});
        QTest::mouseClick(child<QPushButton>(page, "deleteButton"), Qt::LeftButton);
    }
    logintest::scriptVaults({});
    QSignalSpy empty(&page, &LockvaneLoginWidget::signal_profileListEmpty);
    page.slot_profileDeletedUpdate();
    QCOMPARE(empty.count(), 1);
    QCOMPARE(child<QComboBox>(page, "vaultList")->count(), 0);
    QVERIFY(!logintest::pleaseWaitShown(page));
}

void LockvaneLoginWidgetTest::reentry_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << "s3cret pass" << "s3cret pass" << true;
    QTest::newRow("wrong case") << "s3cret pass" << "S3cret pass" << false;
    QTest::newRow("a prefix") << "s3cret pass" << "s3cret" << false;
    QTest::newRow("empty") << "s3cret pass" << "" << false;
    // An empty text equals an empty password, yet it must be refused: without a verifier nothing
    // can be accepted.
    QTest::newRow("no verifier") << "" << "" << false;
    QTest::newRow("no verifier, text") << "" << "anything" << false;
}

// The password is put into the verifier first, and the re-entry page then compares against it.
// "S3cret pass" and "s3cret" both fail against "s3cret pass", so the case and the whole length
// count.
void LockvaneLoginWidgetTest::reentry()
{
    QFETCH(QString, password);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    const QSharedPointer<qx::model::LoginProfileModel> login = ModelLazyFactory::getLoginProfileModel();
    // set() returns whether there is a verifier now, so an empty password must give false.
    QCOMPARE(login->passwordVerifier().set(password), !password.isEmpty());
    LockvaneSleepLoginWidget page;
    page.show();
    QSignalSpy ok(&page, &LockvaneSleepLoginWidget::signal_pwdOK);
    QLineEdit* field = child<QLineEdit>(page, "passwordLineEdit");
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(ok.count(), accepted ? 1 : 0);
    // The field is emptied after a refusal and after success, so the password does not stay on the
    // screen.
    QCOMPARE(field->text(), QString());
    QCOMPARE(logintest::errorLine(page),
             accepted ? QString() : QString("T(QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR)"));
    // The engine is never asked, and the typed password stays out of the model.
    QCOMPARE(int(qx::fake::calls("qxBackup_ListProfiles").size()), 0);
    QCOMPARE(login->getTypedPassword(), QString());
}

// isVisible() is false for any child of a hidden page, so the page is shown first; otherwise the
// hidden half would pass without proving anything. The widget's name is the failure message.
void LockvaneLoginWidgetTest::reentryShowsOnlyThePassword()
{
    LockvaneSleepLoginWidget page;
    page.show();
    for (const char* hidden : {"changePasswordLink", "vaultList", "selectVaultLabel", "addButton", "deleteButton"})
        QVERIFY2(!child<QWidget>(page, hidden)->isVisible(), hidden);
    for (const char* shown : {"loginFormLbl", "passwordLineEdit", "hintLink", "loginBtn"})
        QVERIFY2(child<QWidget>(page, shown)->isVisible(), shown);
}

QX_TEST_CLASS(LockvaneLoginWidgetTest)
#include "LockvaneLoginWidgetTest.moc"
