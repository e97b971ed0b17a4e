// The vault creation page over the fake engine (texts "T(key)") in the
// shipped edition: the button by verdict and agreement box, nothing sent for
// input that fails at the click, the reminder once, the agreement shown for
// reading, the manager box, the messages of refused creations and the
// Arabic fonts.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/LanguageUtils.h"
#include "core/RequestResult.h"
#include "fakeengine/FakeEngine.h"
#include "model/AbstractProfileManager.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "support/PrivateMountChild.h"
#include "support/ViewSupport.h"
#include "view/login/EulaDialog.h"
#include "view/login/SelectLanguage.h"
#include "view/vault/LockvaneSetupWidget.h"
#include "view/vault/PasswordHintWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>

using qx::core::AppActionController;
using qx::model::BackupProfileModel;
using qx::model::ModelLazyFactory;
using qx::test::child;
using qx::view::LockvaneSetupWidget;

namespace setuptest {

// Types the fields as a user would; judged now rather than after the pause.
void type(LockvaneSetupWidget& page, const QString& name, const QString& password, const QString& confirmation,
          const QString& hint)
{
    // All four fields are set on each call, so nothing stays over from an earlier one. The
    // judgement at the end can open the modal reminder, which is why callers arm an answer before
    // they call this.
    child<QLineEdit>(page, "vaultNameValue")->setText(name);
    child<QLineEdit>(page, "passwordValue")->setText(password);
    child<QLineEdit>(page, "passwordConfValue")->setText(confirmation);
    child<QLineEdit>(page, "hintValue")->setText(hint);
    page.passwordForm()->retreiveModel();
}

// Empty when the line is hidden, even if the label still holds an older text, so tests compare
// what a user would read.
QString errorLine(const LockvaneSetupWidget& page)
{
    const QLabel* line = child<QLabel>(page, "errorTxt");
    // isVisibleTo() tells whether the line would show along with its page, and so does not depend
    // on the page itself being on screen.
    return line->isVisibleTo(&page) ? line->text() : QString();
}

} // namespace setuptest

class LockvaneSetupWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void aNewPageIsEmptyAndOff();
    void theButtonFollowsTheVerdictAndTheBox();
    void aConfirmationChangedBeforeCreateSendsNothing();
    void theReminderComesOnce();
    void theAgreementLinkShowsTheTextForReading();
    void theManagerBoxIsStored();
    void creationCodes_data();
    void creationCodes();
    void aReadOnlyDataFolderIsNamed();
    void arabicSetsItsFonts();

  private:
    // The same object that init() hands to the login model, so a test can read here what the page
    // wrote to the vault. Each test gets a new one.
    QSharedPointer<BackupProfileModel> m_vault;
};

// Starts each test from new state: engine answers, controllers and models are dropped first and
// the edition is chosen next. The vault comes last, because it has to go into the login model that
// exists after release().
void LockvaneSetupWidgetTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
    edition::make("LOCKVANEBRELLON");
    AppActionController::getInstance()->setLanguage("EN");
    m_vault.reset(new BackupProfileModel);
    m_vault->setEncrypted(true);
    m_vault->setProfileName("My Vault");
    ModelLazyFactory::getLoginProfileModel()->setProfile(m_vault);
}

void LockvaneSetupWidgetTest::cleanup()
{
    // arabicSetsItsFonts() leaves the language at AR. Set back here, it cannot reach a later test,
    // even if a check failed on the way.
    AppActionController::getInstance()->setLanguage("EN");
    qx::core::ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
}

// The name is filled in from the vault's profile while the password starts empty. Opening the page
// must not show an error for fields the user has not touched yet.
void LockvaneSetupWidgetTest::aNewPageIsEmptyAndOff()
{
    LockvaneSetupWidget page;
    page.show();
    QCOMPARE(child<QLineEdit>(page, "vaultNameValue")->text(), QString("My Vault"));
    QCOMPARE(child<QLineEdit>(page, "passwordValue")->text(), QString());
    QVERIFY(!child<QCheckBox>(page, "acceptEulaCheck")->isChecked());
    QVERIFY(child<QCheckBox>(page, "checkInstall")->isChecked());
    QCOMPARE(setuptest::errorLine(page), QString());
    QVERIFY(!child<QPushButton>(page, "createBtn")->isEnabled());
    QCOMPARE(child<QPushButton>(page, "createBtn")->text(), QString("T(QT_SYNC_IHM_DIALOG_OK)"));
    QCOMPARE(child<QLabel>(page, "requiredElements")->text(), QString("* T(QT_SYNC_FIELDS_ARE_REQUIRED)"));
    QCOMPARE(child<QCheckBox>(page, "checkInstall")->toolTip(), QString("<html>T(QT_QJ_MANAGER_TOOLTIP)</html>"));
}

// The button needs both a good verdict on the fields and the ticked agreement. Each is taken away
// in turn while the other holds: first the tick, then the verdict.
void LockvaneSetupWidgetTest::theButtonFollowsTheVerdictAndTheBox()
{
    LockvaneSetupWidget page;
    page.show();
    QPushButton* create = child<QPushButton>(page, "createBtn");
    QCheckBox* agreement = child<QCheckBox>(page, "acceptEulaCheck");
    // Judging the fields may open the modal reminder; with an answer armed, the test cannot get
    // stuck in it.
    qx::test::ModalAnswer reminder = qx::test::autoAnswerNextModal(QDialog::Accepted);
    setuptest::type(page, "Travel", "abc123", "abc123", "blue");
    QVERIFY(!create->isEnabled());
    // Ticking acts at once, with the verdict already known.
    QTest::mouseClick(agreement, Qt::LeftButton);
    QVERIFY(create->isEnabled());
    QTest::mouseClick(agreement, Qt::LeftButton);
    QVERIFY(!create->isEnabled());
    QTest::mouseClick(agreement, Qt::LeftButton);
    // The agreement is ticked at this point, so the confirmation "abc12" against "abc123" is the
    // one reason for the button to go off.
    setuptest::type(page, "Travel", "abc123", "abc12", "blue");
    QVERIFY(!create->isEnabled());
    QCOMPARE(setuptest::errorLine(page), QString("T(QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR)"));
}

void LockvaneSetupWidgetTest::aConfirmationChangedBeforeCreateSendsNothing()
{
    LockvaneSetupWidget page;
    page.show();
    QSignalSpy create(&page, &LockvaneSetupWidget::signal_createVault);
    qx::test::ModalAnswer reminder = qx::test::autoAnswerNextModal(QDialog::Accepted);
    setuptest::type(page, "Travel", "abc123", "abc123", "blue");
    QTest::mouseClick(child<QCheckBox>(page, "acceptEulaCheck"), Qt::LeftButton);
    QPushButton* button = child<QPushButton>(page, "createBtn");
    QVERIFY(button->isEnabled());

    // Changed during the typing pause: the click judges it first.
    child<QLineEdit>(page, "passwordConfValue")->setText("abc124");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(create.count(), 0);
    QVERIFY(!button->isEnabled());
    QCOMPARE(setuptest::errorLine(page), QString("T(QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR)"));

    child<QLineEdit>(page, "passwordConfValue")->setText("abc123");
    // Judged before the click, because the failed attempt disabled the button, and a disabled
    // button ignores clicks.
    page.passwordForm()->retreiveModel();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(create.count(), 1);
    // The typed values are in the vault's profile once the signal has gone out, so a receiver can
    // create the vault from there.
    QCOMPARE(m_vault->getProfileName(), QString("Travel"));
    QCOMPARE(m_vault->getProfilePassword1(), QString("abc123"));
    QCOMPARE(m_vault->getProfileHint(), QString("blue"));
}

// An empty hint brings the reminder as soon as the fields are judged good, with no click on the
// button. The second round changes the password to force a new judgement and must stay silent.
void LockvaneSetupWidgetTest::theReminderComesOnce()
{
    LockvaneSetupWidget page;
    page.show();
    qx::test::ModalAnswer first = qx::test::autoAnswerNextModal(QDialog::Accepted);
    setuptest::type(page, "Travel", "abc123", "abc123", "");
    QVERIFY(first.answered());
    QCOMPARE(first.className(), QString("qx::view::MessageDialog"));
    QVERIFY2(first.text().contains("T(XW_REMIND_PWD)"), qPrintable(first.text()));

    // Armed again, so that a second reminder would be answered and noticed instead of blocking the
    // test.
    qx::test::ModalAnswer second = qx::test::autoAnswerNextModal(QDialog::Accepted);
    setuptest::type(page, "Travel", "abc1234", "abc1234", "");
    QVERIFY(!second.answered());
}

void LockvaneSetupWidgetTest::theAgreementLinkShowsTheTextForReading()
{
    LockvaneSetupWidget page;
    page.show();
    QCheckBox* agreement = child<QCheckBox>(page, "acceptEulaCheck");
    // Run with the box unticked and ticked. The dialog is closed with Accepted both times, and the
    // box has to keep its state: reading the text is not agreeing to it.
    for (bool ticked : {false, true}) {
        agreement->setChecked(ticked);
        qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
        QTest::mouseClick(child<QPushButton>(page, "eulaLink"), Qt::LeftButton);
        QVERIFY(answer.answered());
        QCOMPARE(answer.className(), QString("qx::view::EulaDialog"));
        QVERIFY(!page.eulaDialog()->isAcceptanceMode());
        QCOMPARE(agreement->isChecked(), ticked);
    }
}

void LockvaneSetupWidgetTest::theManagerBoxIsStored()
{
    const QSharedPointer<qx::model::AbstractProfileManager> manager = ModelLazyFactory::getProfileManager();
    QVERIFY(manager->installAsked());
    LockvaneSetupWidget page;
    page.show();
    QCheckBox* box = child<QCheckBox>(page, "checkInstall");
    QVERIFY(box->isVisible());
    // Each click is stored in the profile manager at once, without waiting for the vault to be
    // created.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!manager->installAsked());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(manager->installAsked());
}

// The codes are text because they arrive as text, not necessarily numeric. Three have messages of
// their own; "1", "x" and the empty string all fall back to the general one.
void LockvaneSetupWidgetTest::creationCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("name exists") << "65719" << "T(QT_QJ_PROFILE_CREATE_ERROR)";
    QTest::newRow("disk full") << "65761" << "T(QT_BACKUP_BCKP_PROFILE_DISK_FULL)";
    QTest::newRow("not created") << "65737" << "T(QT_SYNC_ERROR_PROFILE_NOT_CREATED)";
    QTest::newRow("another code") << "1" << "T(QT_BACKUP_BCKP_PROFILE_CREATE_FAILED)";
    QTest::newRow("no number") << "x" << "T(QT_BACKUP_BCKP_PROFILE_CREATE_FAILED)";
    QTest::newRow("empty") << "" << "T(QT_BACKUP_BCKP_PROFILE_CREATE_FAILED)";
}

void LockvaneSetupWidgetTest::creationCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    LockvaneSetupWidget page;
    page.show();
    qx::test::ModalAnswer reminder = qx::test::autoAnswerNextModal(QDialog::Accepted);
    setuptest::type(page, "Travel", "abc123", "abc123", "blue");
    QTest::mouseClick(child<QCheckBox>(page, "acceptEulaCheck"), Qt::LeftButton);
    // The refusal is handed straight to the page's slot, so no creation has to run and fail.
    page.slot_displayProfileCreationMessage(
        qx::core::RequestResult::fromValue(code, "MEDIUM", "refused", true));
    QCOMPARE(setuptest::errorLine(page), message);
    // What was typed stays, and so does the button.
    QCOMPARE(child<QLineEdit>(page, "vaultNameValue")->text(), QString("Travel"));
    QCOMPARE(child<QLineEdit>(page, "passwordConfValue")->text(), QString("abc123"));
    // The button stays on so that the user can try again, for example after freeing disk space,
    // without typing everything anew.
    QVERIFY(child<QPushButton>(page, "createBtn")->isEnabled());
}

// The creation page over an install folder on a read-only file system (a
// tmpfs mounted read-only in this child's own mount namespace): the
// engine's "not created" is shown as the data folder's cause, naming it.
int readOnlyDataFolderChild(int, char**)
{
    // A short name: the error line shortens longer ones.
    char name[] = "/tmp/qx-ro-XXXXXX";
    // mkdtemp() replaces the six X in place, which is why the name is a writable array and not a
    // string literal.
    if (::mkdtemp(name) == nullptr)
        return 2;
    const QDir drive(QString::fromLocal8Bit(name));
    // Mounting needs rights that the test machine may not grant. The special return value then
    // lets the parent skip the test instead of failing it.
    if (::mount("tmpfs", name, "tmpfs", MS_RDONLY, "size=1m") != 0) {
        ::rmdir(name);
        return qx::test::kNoMounts;
    }
    qx::fake::reset();
    edition::make("LOCKVANEBRELLON");
    // The usual "T(key)" has no room for a path. For this one key " %1" is added, so the page can
    // insert the folder and the test can see it in the text.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        return qx::fake::Answer(L"T(" + call.args.at(0) + L")" +
                                (call.args.at(0) == L"QT_SYNC_DATA_FOLDER_READ_ONLY" ? L" %1" : L""));
    });
    qx::core::InstallPathSingleton::setInstallPath(drive.path(), false);
    LockvaneSetupWidget page;
    // The same code gives T(QT_SYNC_ERROR_PROFILE_NOT_CREATED) in creationCodes(); the read-only
    // install folder is what has to change the message.
    page.slot_displayProfileCreationMessage(qx::core::RequestResult::fromValue("65737", "MEDIUM", "refused", true));
    const QString shown = child<QLabel>(page, "errorTxt")->text();
    // Built from what the singleton returns and not from drive.path(), so the comparison follows
    // the form in which the path is kept.
    const QString expected = "T(QT_SYNC_DATA_FOLDER_READ_ONLY) " + qx::core::InstallPathSingleton::getInstallPath();
    // The exit code is 0 for a match and a difference alike, so the second printed line is what
    // tells them apart; the first shows the text found.
    std::printf("%s\n%s\n", shown.toUtf8().constData(), shown == expected ? "ok" : "differs");
    ::umount(name);
    ::rmdir(name);
    return 0;
}
// The name given here is the one that the parent passes to runWithPrivateMounts(), so the two must
// stay equal.
QX_TEST_CHILD(ReadOnlyDataFolderChild, readOnlyDataFolderChild)

void LockvaneSetupWidgetTest::aReadOnlyDataFolderIsNamed()
{
    // Run as a child so that the mount and the changed install path stay out of this process and
    // its later tests.
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("ReadOnlyDataFolderChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

void LockvaneSetupWidgetTest::arabicSetsItsFonts()
{
    LockvaneSetupWidget page;
    page.show();
    auto* chooser = page.findChild<qx::view::SelectLanguage*>();
    QVERIFY(chooser != nullptr);
    // Emitted as if the user had picked Arabic. The choice has to reach both the program's
    // language and the vault's profile, and then the fonts, all before the emit returns.
    emit chooser->signal_languageChanged(int(qx::core::LANG_AR));
    QCOMPARE(AppActionController::getInstance()->getLanguage(), QString("AR"));
    QCOMPARE(m_vault->getProfileLanguageBackup(), QString("AR"));
    const QFont header = child<QLabel>(page, "setupTopLabel")->font();
    QVERIFY(header.italic());
    QCOMPARE(header.pointSize(), 13);
    QCOMPARE(child<QLabel>(page, "requiredElements")->font().pointSize(), 8);
    QCOMPARE(child<QLabel>(page, "passwordRuleLbl")->font().pointSize(), 8);
}

QX_TEST_CLASS(LockvaneSetupWidgetTest)
#include "LockvaneSetupWidgetTest.moc"
