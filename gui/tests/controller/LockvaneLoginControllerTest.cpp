// The vault login controller over the fake engine (texts "T(key)"): the
// first page, the copy onto the chosen drive, the engine's answers of kinds
// 5, 8, 51 and 65 (and the others ignored), with the signals in their order
// and the messages it shows.
#include "controller/ControllerTestSupport.h"
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "branding/EditionSupport.h"
#include "controller/LockvaneLoginController.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/EulaVerification.h"
#include "core/InstallPathSingleton.h"
#include "core/ProfileSettings.h"
#include "core/QxApplication.h"
#include "model/AbstractProfileManager.h"
#include "model/BackupOptionsModel.h"
#include "support/ScriptedCopies.h"
#include "support/ScriptedDrives.h"
#include "support/ScriptedVaults.h"
#include "view/frame/MessageDialog.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using qx::controller::LockvaneLoginController;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::core::InstallPathSingleton;
using qx::core::QxApplication;
using qx::core::RequestResult;
using qx::fake::Answer;
using qx::model::ModelLazyFactory;

namespace vaultlogin {

// The controller's signals in their order, "name(args)".
class SignalLog {
  public:
    // Connections start here, so signals sent before the log exists are not in it. Tests that are
    // not about the first page call startLogin first and build the log after it, which keeps
    // openLogin or openInstall out of their expected lists.
    explicit SignalLog(LockvaneLoginController* c)
    {
        using C = LockvaneLoginController;
        plain(c, &C::signal_languageChanged, "languageChanged");
        plain(c, &C::signal_showPleaseWait, "showPleaseWait");
        plain(c, &C::signal_hidePleaseWait, "hidePleaseWait");
        plain(c, &C::signal_openSetup, "openSetup");
        plain(c, &C::signal_openLogin, "openLogin");
        plain(c, &C::signal_openInstall, "openInstall");
        plain(c, &C::signal_openMainScreen, "openMainScreen");
        plain(c, &C::signal_profileDeleted, "profileDeleted");
        // The result is cut down to its code, so an expected line reads "creationError(65719)" and
        // a change of message text does not disturb it.
        QObject::connect(c, &C::signal_profileCreationError, &context_,
                         [this](RequestResult r) { lines << "creationError(" + r.getCode() + ")"; });
        // The flag tells which field was refused: true gives "openError(name)", false gives
        // "openError(password)".
        QObject::connect(c, &C::signal_profileOpenError, &context_, [this](bool name) {
            lines << QString("openError(%1)").arg(name ? "name" : "password");
        });
    }

    // Public so that a test can compare it whole, or clear it between two steps as
    // loadedVaultKeepsOnlyTheVerifier does.
    QStringList lines;

  private:
    // A template because the signals passed in may differ in their argument types. The lambda
    // takes no argument, which Qt allows for a functor, so whatever the signal carries is dropped.
    template <typename Signal> void plain(LockvaneLoginController* c, Signal signal, const char* name)
    {
        // The lambda keeps the pointer and not a copy of the text, so the name must outlive the
        // connection; the constructor passes string literals.
        QObject::connect(c, signal, &context_, [this, name] { lines << name; });
    }
    // Receiver context of the connections. The log is declared after the controller in the tests
    // and dies first, and the end of this object cuts the connections. Declared after lines, it is
    // also destroyed before the list that the lambdas write to.
    QObject context_;
};

// "name|language" per vault, listed in this order, and "Broken", listed
// but unreadable; no configuration when `config` is false.
void scriptVaults(bool config, const QStringList& vaults)
{
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(config ? L"true" : L"false"));
    // "Broken" is taken out of the list given to the shared helper, so no readable settings are
    // scripted for it. The list answer set below names Broken alone: readable vaults passed along
    // with it do not appear in that answer.
    QStringList readable = vaults;
    readable.removeAll("Broken");
    qx::test::scriptVaults(readable);
    if (vaults.contains("Broken"))
        qx::fake::setAnswer("qxBackup_ListProfiles", Answer(L"<profiles><name>Broken</name></profiles>"));
}

// The extended list marks these vaults ("name|damage") as damaged.
void scriptDamaged(const QStringList& marks)
{
    // Builds one element per mark: "Broken|settings" becomes name="Broken" and damaged="settings".
    // The two values go in through a single arg() call, so a percent sign in the name is not taken
    // for the second placeholder. Nothing is escaped, so marks must hold no XML special
    // characters.
    QString profiles;
    for (const QString& mark : marks)
        profiles += QString("<profile name=\"%1\" isDefault=\"false\" doCrypt=\"false\" recovery=\"\" "
                            "damaged=\"%2\" />")
                        .arg(mark.section('|', 0, 0), mark.section('|', 1, 1));
    qx::fake::setAnswer("qxBackup_ListProfilesExt", Answer(("<profiles>" + profiles + "</profiles>").toStdWString()));
}

// Hands the event to the bridge's dispatch, as the poller does.
void dispatch(const QString& event)
{
    // The result of the parse is not looked at, so the event text must be well-formed XML;
    // otherwise the element handed over is null.
    QDomDocument document;
    document.setContent(event);
    QDomElement element = document.documentElement();
    BackupActionController::eventCallback(element);
}

// Joins the arguments of the calls to this function into one flat list, in call order. Comparing
// it with {"Travel", "typed-Word1"} therefore also proves a single call, since a second one would
// add its own strings.
QStringList args(const char* function)
{
    QStringList list;
    for (const qx::fake::Call& call : qx::fake::calls(function))
        for (const std::wstring& a : call.args)
            list << QString::fromStdWString(a);
    return list;
}

int count(const char* function)
{
    // QCOMPARE wants both sides of one type, and the tests compare with int literals, hence the
    // cast.
    return int(qx::fake::calls(function).size());
}

// The text of the next modal message, which is then closed.
class MessageText {
  public:
    // Build it before the call that opens the message: a modal dialog holds that call until it is
    // closed, so nothing written after the call could read the text or close it. When the active
    // modal widget is of another class, the text becomes "(not a message)" and the comparison
    // fails without a null pointer being followed.
    MessageText()
        : modal_(
              [this] {
                  auto* dialog = qobject_cast<qx::view::MessageDialog*>(QApplication::activeModalWidget());
                  text = dialog == nullptr ? QString("(not a message)") : dialog->label()->text();
              },
              [] { return true; }, QDialog::Accepted)
    {
    }
    // Stays empty when no message came up, which is what the "copied" row of installCopy compares
    // with. Declared before modal_, it is ready before the callback can write to it and is
    // destroyed after it.
    QString text;
    bool timedOut() const { return modal_.timedOut(); }

  private:
    controllertest::WhileModal modal_;
};

} // namespace vaultlogin

using vaultlogin::scriptVaults;
using vaultlogin::SignalLog;

// Qt Test runs the private slots as tests, takes a slot ending in _data as the rows of its
// namesake, and runs init and cleanup around each row. The fake engine, the models, the bridge and
// the quit flag are shared by the whole process, so the tests depend on these two to start alike.
class LockvaneLoginControllerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void newVaultPrepared();
    void firstPage_data();
    void firstPage();
    void installCopy_data();
    void installCopy();
    void creation_data();
    void creation();
    void aCreatedVaultThatCannotOpenIsOfferedForLogin();
    void opening_data();
    void opening();
    void loadedVaultKeepsOnlyTheVerifier_data();
    void loadedVaultKeepsOnlyTheVerifier();
    void wrongThenRightPassword();
    void optionsFileMissingQuitsFromTheEventLoop();
    void damagedVaultsAreListedForLogin_data();
    void damagedVaultsAreListedForLogin();
    void aDamagedVaultSaysWhyItDoesNotOpen_data();
    void aDamagedVaultSaysWhyItDoesNotOpen();
    void aDamagedCatalogueIsShownAndTheLoginPageComesBack();
    void otherKindsChangeNothing();
    void deletionEndIsRelayed();

  private:
    // Stands for the chosen drive. It is a member so that the folder outlives the test body; the
    // reset in init deletes the previous folder and makes an empty one.
    QScopedPointer<QTemporaryDir> m_install;
};

// The old answers and singletons go first, then the edition, the command line and the install path
// are set. A test scripts its answers after this and builds its controller last, so that the
// controller starts from what the row scripted.
void LockvaneLoginControllerTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
    AppActionController::release();
    edition::make("LOCKVANEBRELLON");
    // The command line is static: without a new parser, "--skipInstaller" from one row of
    // firstPage would still count in the next.
    QxApplication::commandLine = qx::parser::CommandLineParser();
    m_install.reset(new QTemporaryDir);
    // With no drive listed the install folder is not the root of one, which the rows without a
    // root drive rest on. The path is set after the drives, and firstPage sets it again once it
    // has scripted a drive.
    qx::test::scriptDrives({});
    InstallPathSingleton::setInstallPath(m_install->path(), false);
    gquit = false;
}

// Runs after a failed check too, so a test may return early. A test that ends with gquit raised,
// such as optionsFileMissingQuitsFromTheEventLoop, has its quit forgotten here before the flag is
// lowered.
void LockvaneLoginControllerTest::cleanup()
{
    if (gquit)
        controllertest::forgetQuit();
    gquit = false;
    QxApplication::commandLine = qx::parser::CommandLineParser();
    qx::core::ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
    AppActionController::release();
}

void LockvaneLoginControllerTest::newVaultPrepared()
{
    // The constructor alone prepares the new vault, without startLogin. The creation test counts
    // on it: it fills in the profile right after building the controller.
    LockvaneLoginController c;
    const auto profile = ModelLazyFactory::getLoginProfileModel()->getProfile();
    // A failed QVERIFY returns from the test, so the lines below never follow a null pointer.
    QVERIFY(!profile.isNull());
    QCOMPARE(profile->getProfileName(), QString("My Vault"));
    QVERIFY(profile->isEncrypted());
    QVERIFY(ModelLazyFactory::getProfileManager()->isDefaultProfile());
}

// An empty language marks the rows that do not reach the login page; firstPage then skips its
// checks on the chosen vault.
void LockvaneLoginControllerTest::firstPage_data()
{
    QTest::addColumn<bool>("config");
    QTest::addColumn<QStringList>("vaults");
    QTest::addColumn<bool>("rootDrive");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("language");

    // The languages differ on purpose: "FR" is expected because Travel is listed first, and taking
    // the last vault would give "DA".
    const QStringList two{"Travel|FR", "Work|DA"};
    const QStringList login{"languageChanged", "openLogin"};
    QTest::newRow("configuration") << true << two << false << QStringList() << login << "FR";
    QTest::newRow("configuration, root drive") << true << two << true << QStringList() << login << "FR";
    // A configuration alone does not lead to the login page. With no vault that reads, the setup
    // page opens, and not the install page, although the drive is no root drive.
    QTest::newRow("configuration, no readable vault")
        << true << QStringList{"Broken"} << false << QStringList() << QStringList{"openSetup"} << "";
    QTest::newRow("nothing") << false << QStringList() << false << QStringList() << QStringList{"openInstall"}
                             << "";
    QTest::newRow("root drive") << false << QStringList() << true << QStringList() << QStringList{"openSetup"}
                                << "";
    QTest::newRow("--skipInstaller") << false << QStringList() << false << QStringList{"--skipInstaller"}
                                     << QStringList{"openSetup"} << "";
    // A data path given by hand has the same effect as --skipInstaller: setup opens where the
    // "nothing" row gets the install page.
    QTest::newRow("data path") << false << QStringList() << false << QStringList{"--datapath", "/media/KEY"}
                               << QStringList{"openSetup"} << "";
}

void LockvaneLoginControllerTest::firstPage()
{
    QFETCH(bool, config);
    QFETCH(QStringList, vaults);
    QFETCH(bool, rootDrive);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QFETCH(QString, language);

    scriptVaults(config, vaults);
    if (rootDrive) {
        // The scripted drive has the install folder as its path, which makes that folder a drive's
        // root. The check two lines down makes sure of it, or the row would test the ordinary case
        // unnoticed.
        qx::test::scriptDrives({"KEY|REMOVABLE|900|1000|" + m_install->path() + "|key"});
        InstallPathSingleton::setInstallPath(m_install->path(), false);
        QVERIFY(InstallPathSingleton::isRootDrive());
    }
    // The parser takes the first string as the program name, as in argv, so the row's arguments
    // must come after it.
    QxApplication::commandLine.parse(QStringList{"MorvaneBackup"} + arguments);
    LockvaneLoginController c;
    // Connected before startLogin, because here the first page's own signals are what is compared.
    SignalLog log(&c);
    c.startLogin();
    QCOMPARE(log.lines, expected);
    // The rows without a language mostly have an empty vault list, and first() on an empty list is
    // not allowed.
    if (!language.isEmpty()) {
        QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getProfile()->getProfileName(),
                 vaults.first().section('|', 0, 0));
        QCOMPARE(AppActionController::getInstance()->getLanguage(), language);
    }
}

void LockvaneLoginControllerTest::installCopy_data()
{
    // The names are matched by the if chain in installCopy. "whole" and "not executable" have no
    // branch of their own there and get the unspoiled copy.
    QTest::addColumn<QString>("copy"); // what the engine's copy does
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");

    // A failed copy stops after the wait is hidden: no openSetup, so the user stays on the install
    // page with the warning.
    const QStringList failed{"showPleaseWait", "hidePleaseWait"};
    const QString warning = "T(QT_BACKUP_BCKP_POP_INSTALL_FAILED)";
    QTest::newRow("copied") << "whole" << true << QStringList{"showPleaseWait", "hidePleaseWait", "openSetup"}
                            << "";
    QTest::newRow("refused") << "refused" << false << failed << warning;
    // Said done, but the drive kept the folders and emptied the files.
    QTest::newRow("truncated") << "truncated" << false << failed << warning;
    QTest::newRow("library left out") << "no library" << false << failed << warning;
    QTest::newRow("program not executable") << "not executable" << false << failed << warning;
    // Said done, nothing there.
    QTest::newRow("nothing copied") << "nothing" << false << failed << warning;
}

void LockvaneLoginControllerTest::installCopy()
{
    QFETCH(QString, copy);
    QFETCH(bool, copied);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);

    // No configuration and no root drive, the case in which startLogin opens the install page.
    scriptVaults(false, {});
    QTemporaryDir running;
    const QString bundle = qx::test::makeRunningBundle(running.path(), "BrellonGatewell");
    // "refused" is an error from the engine. In the other failing rows the engine reports no
    // error, so the failure has to be found by looking at what arrived on the drive. "nothing"
    // scripts neither a copy nor an error.
    if (copy == "refused")
        qx::fake::setAnswer("qxBackup_CopyFile", Answer::error(L"2", L"MEDIUM", L"No space left"));
    else if (copy == "truncated")
        qx::test::scriptCopies(qx::test::CopySpoil::Truncate);
    else if (copy == "no library")
        qx::test::scriptCopies(qx::test::CopySpoil::DropLibrary);
    else if (copy != "nothing")
        qx::test::scriptCopies();
    // The copy is scripted whole in this row; it is the source program that loses its execute
    // permission, before the controller copies it.
    if (copy == "not executable")
        QVERIFY(QFile::setPermissions(bundle + "/Contents/MacOS/BrellonGatewell",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    LockvaneLoginController c;
    c.startLogin();
    SignalLog log(&c);
    vaultlogin::MessageText shown;
    c.slot_dirCommited();
    // Cleared before the first check, since a failing check returns at once and would leave the
    // testing value set for the tests that follow.
    InstallPathSingleton::setExecutableFileForTesting(QString());
    QVERIFY(!shown.timedOut());
    QCOMPARE(log.lines, expected);
    QCOMPARE(shown.text, message);
    QCOMPARE(c.isInstalled(), copied);
    // One call, from the whole bundle to the install folder with a slash at its end. The failing
    // rows have the same arguments, so a failed copy is not tried again.
    QCOMPARE(vaultlogin::args("qxBackup_CopyFile"),
             (QStringList{bundle, m_install->path() + "/"}));
    // The engine is given its path just once, and only when the copy passed; a failed one must not
    // move it to the drive.
    QCOMPARE(vaultlogin::count("qxBackup_SetPath"), copied ? 1 : 0);
}

void LockvaneLoginControllerTest::creation_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");

    // No hidePleaseWait on success: the vault is still loading when the slot returns, and the wait
    // ends with the engine's later answer, played in loadedVaultKeepsOnlyTheVerifier.
    QTest::newRow("SUCCESS") << "SUCCESS" << QStringList{"showPleaseWait"};
    QTest::newRow("EXISTING") << "EXISTING" << QStringList{"showPleaseWait", "hidePleaseWait", "creationError(65719)"};
    QTest::newRow("DISK_FULL") << "DISK_FULL"
                               << QStringList{"showPleaseWait", "hidePleaseWait", "creationError(65761)"};
    QTest::newRow("FAILED") << "FAILED" << QStringList{"showPleaseWait", "hidePleaseWait", "creationError(65737)"};
}

// Follows one creation from the filled-in profile to the engine's calls. On SUCCESS the agreement
// version is written and the vault is made the default, then opened; on the other answers neither
// happens and the error code goes to the page.
void LockvaneLoginControllerTest::creation()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);

    qx::fake::setAnswer("qxBackup_CreateProfile", Answer(answer.toStdWString()));
    // The drive's agreement file, of an older version.
    const QString data = InstallPathSingleton::getInstallPath() + "/" +
                         qx::branding::BrandingSingleton::getBranding()->getDataFolderName();
    QVERIFY(QDir().mkpath(data));
    // The old "0.9" and the running version set below differ, so the later check can tell a file
    // that was rewritten from one left alone.
    qx::core::EulaVerification(data).setEulaVersion("0.9");
    QxApplication::setVersionNumberForTesting("1.1.19755");
    LockvaneLoginController c;
    SignalLog log(&c);
    // The profile is shared with the model, so what is set on it here is what slot_createVault
    // reads.
    const auto profile = ModelLazyFactory::getLoginProfileModel()->getProfile();
    profile->setProfileName("Travel");
    profile->setProfilePassword1("s3cret-Word");
    profile->setProfileHint("sky");
    c.slot_createVault();
    QCOMPARE(log.lines, expected);
    // A vault made is the acceptance ticked on the page: a copy started
    // from this drive reads it there.
    QCOMPARE(qx::core::EulaVerification(data).getOldEulaVersion(),
             QString(answer == "SUCCESS" ? "1.1.19755" : "0.9"));
    QCOMPARE(vaultlogin::args("qxBackup_CreateProfile"), (QStringList{"Travel", "s3cret-Word", "sky"}));
    const bool ok = answer == "SUCCESS";
    // The new vault becomes the engine's default profile before it opens,
    // with the password entered at creation.
    QStringList order;
    // Asked without a name, the fake gives the calls to all functions in their order, and the
    // filter keeps two of them. Counting each function apart would not show that the default is
    // set before the opening.
    for (const qx::fake::Call& call : qx::fake::calls())
        if (call.name == "qxBackup_SetDefaultProfile" || call.name == "qxBackup_SetCurrentProfile")
            order << QString::fromStdString(call.name) + "(" + QString::fromStdWString(call.args.at(0)) + ")";
    const QStringList opened{"qxBackup_SetDefaultProfile(Travel)", "qxBackup_SetCurrentProfile(Travel)"};
    QCOMPARE(order, ok ? opened : QStringList());
    if (ok)
        QCOMPARE(vaultlogin::args("qxBackup_SetCurrentProfile"), (QStringList{"Travel", "s3cret-Word"}));
}

// The creation succeeds but the opening that follows it is refused. The vault exists by then, so
// the user gets the general error and then the login page with the new vault, not the creation
// page's error.
void LockvaneLoginControllerTest::aCreatedVaultThatCannotOpenIsOfferedForLogin()
{
    scriptVaults(false, {});
    LockvaneLoginController c;
    ModelLazyFactory::getLoginProfileModel()->getProfile()->setProfilePassword1("s3cret-Word");
    SignalLog log(&c);
    qx::fake::setAnswer("qxBackup_SetCurrentProfile", Answer::error(L"7", L"MEDIUM", L"Cannot load"));
    // The engine now holds the new vault.
    qx::fake::setAnswer("qxBackup_CreateProfile", [](const qx::fake::Call&) {
        // The answer is a function, so the vault list changes at the moment of the creation call.
        // Scripted earlier, the vault would already be there when the controller is built.
        scriptVaults(true, {"My Vault|EN"});
        return Answer(L"SUCCESS");
    });
    vaultlogin::MessageText shown;
    c.slot_createVault();
    QVERIFY(!shown.timedOut());
    QCOMPARE(shown.text, QString("T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"));
    // After the wait come the same two signals that startLogin sends for a login page,
    // languageChanged and then openLogin.
    QCOMPARE(log.lines, (QStringList{"showPleaseWait", "hidePleaseWait", "languageChanged", "openLogin"}));
    QCOMPARE(ModelLazyFactory::getProfileManager()->getDefaultProfile(), QString("My Vault"));
}

void LockvaneLoginControllerTest::opening_data()
{
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("expected");

    // A taken request leaves the wait showing, because SetCurrentProfile only starts the opening.
    // A refusal comes back from the call itself and is shown as an error on the name.
    QTest::newRow("taken: the answer comes later") << true << QStringList{"showPleaseWait"};
    QTest::newRow("name refused") << false << QStringList{"showPleaseWait", "hidePleaseWait", "openError(name)"};
}

void LockvaneLoginControllerTest::opening()
{
    QFETCH(bool, taken);
    QFETCH(QStringList, expected);

    scriptVaults(true, {"Travel|FR"});
    if (!taken)
        qx::fake::setAnswer("qxBackup_SetCurrentProfile", Answer::error(L"7", L"MEDIUM", L"No such profile"));
    LockvaneLoginController c;
    c.startLogin();
    SignalLog log(&c);
    ModelLazyFactory::getLoginProfileModel()->setTypedPassword("typed-Word1");
    c.slot_openProfile();
    QCOMPARE(log.lines, expected);
    QCOMPARE(vaultlogin::args("qxBackup_SetCurrentProfile"), (QStringList{"Travel", "typed-Word1"}));
    // The calls are not cleared after startLogin, so the total covers the first page and the
    // opening together. It is the same whether the name is taken or refused.
    QCOMPARE(vaultlogin::count("qxBackup_ReadProfile"), 2);
}

void LockvaneLoginControllerTest::loadedVaultKeepsOnlyTheVerifier_data()
{
    QTest::addColumn<bool>("created");
    QTest::newRow("opened from the login page") << false;
    QTest::newRow("created on the creation page") << true;
}

// The engine's answer is played by emitting the bridge's signal. Neither slot_openProfile nor
// slot_createVault runs, which is why the log starts with hidePleaseWait and has no
// showPleaseWait.
void LockvaneLoginControllerTest::loadedVaultKeepsOnlyTheVerifier()
{
    QFETCH(bool, created);

    // The created row has no configuration, so the profile is the one prepared by the constructor;
    // the other row logs in to Travel.
    scriptVaults(!created, {"Travel|FR"});
    LockvaneLoginController c;
    c.startLogin();
    const auto login = ModelLazyFactory::getLoginProfileModel();
    const auto vault = login->getProfile();
    if (created) {
        vault->setProfilePassword1("entered-Word1");
        vault->setProfilePassword2("entered-Word1");
    } else {
        login->setTypedPassword("typed-Word1");
    }
    SignalLog log(&c);
    emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_PROFILE_LOADED, RequestResult());
    QCOMPARE(log.lines, (QStringList{"hidePleaseWait", "openMainScreen"}));
    // The verifier has to be made before the fields are emptied: it matches the password from
    // whichever page it was entered on, while the typed one and both creation fields end up empty.
    QVERIFY(login->passwordVerifier().matches(created ? "entered-Word1" : "typed-Word1"));
    QVERIFY(login->getTypedPassword().isEmpty());
    QVERIFY(vault->getProfilePassword1().isEmpty());
    QVERIFY(vault->getProfilePassword2().isEmpty());
    // The model hands out the profile under a base type, and the options belong to the backup
    // profile, hence the cast.
    const auto options = vault.dynamicCast<qx::model::BackupProfileModel>()->getOptionModel();
    QVERIFY(options->isSetupDone());
    QCOMPARE(vaultlogin::count("qxBackup_UpdateCurrentProfile"), 1);
    QCOMPARE(ModelLazyFactory::getProfileManager()->getDefaultProfile(), vault->getProfileName());

    // A load that failed reaches the creation page's message.
    log.lines.clear();
    // The same kind of answer, now with an error result: the main screen stays shut and the code
    // goes out as a creation error, in the row opened from the login page too.
    RequestResult error = RequestResult::fromValue("65737", "MEDIUM", "Profile creation error", true);
    emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_PROFILE_LOADED, error);
    QCOMPARE(log.lines, (QStringList{"hidePleaseWait", "creationError(65737)"}));
}

// Two attempts on one controller. The first refusal must leave nothing behind that would spoil the
// second opening or the verifier.
void LockvaneLoginControllerTest::wrongThenRightPassword()
{
    scriptVaults(true, {"Travel|FR"});
    LockvaneLoginController c;
    c.startLogin();
    SignalLog log(&c);
    const auto login = ModelLazyFactory::getLoginProfileModel();
    login->setTypedPassword("wrong-Word1");
    c.slot_openProfile();
    // Starts with a text that is not empty, so the comparison with an empty string also proves
    // that the refusal signal came.
    QString typedWhenRefused = "(not refused)";
    // Declared after the locals that the lambda captures by reference, so it is destroyed first
    // and the connection ends before they do.
    QObject context;
    connect(&c, &LockvaneLoginController::signal_profileOpenError, &context,
            [&] { typedWhenRefused = login->getTypedPassword(); });
    emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_WRONG_PASSWORD,
                                                                       RequestResult());
    // The refused password is gone as soon as the refusal shows.
    QCOMPARE(typedWhenRefused, QString());
    login->setTypedPassword("right-Word1");
    c.slot_openProfile();
    emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_PROFILE_LOADED,
                                                                       RequestResult());
    // Two rounds of three signals: the wait shown, the wait hidden, then the outcome, first the
    // password error and then the main screen.
    QCOMPARE(log.lines, (QStringList{"showPleaseWait", "hidePleaseWait", "openError(password)", "showPleaseWait",
                                     "hidePleaseWait", "openMainScreen"}));
    QVERIFY(login->passwordVerifier().matches("right-Word1"));
    QVERIFY(!login->passwordVerifier().matches("wrong-Word1"));
}

// The program must not quit inside the slot that handles the answer: the flag is still down when
// the signal returns and goes up once the event loop runs.
void LockvaneLoginControllerTest::optionsFileMissingQuitsFromTheEventLoop()
{
    LockvaneLoginController c;
    SignalLog log(&c);
    bool quitInside = true;
    {
        vaultlogin::MessageText shown;
        emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_OPTIONS_FILE_MISSING,
                                                                           RequestResult());
        // Read right after the signal returns, before anything else could run the event loop and
        // let the quit through.
        quitInside = gquit;
        QVERIFY(!shown.timedOut());
        QCOMPARE(shown.text, QString("T(QT_BCK_ERROR_LOADING_DLL)"));
    }
    QVERIFY(!quitInside);
    QCOMPARE(log.lines, QStringList{"hidePleaseWait"});
    // QTRY_VERIFY runs the event loop while it waits, which is what lets the pending quit happen.
    QTRY_VERIFY(gquit);
    QCOMPARE(vaultlogin::count("qxAPP_TearDown"), 1);
}

void LockvaneLoginControllerTest::damagedVaultsAreListedForLogin_data()
{
    // "plain" is the inner XML of the ordinary list, "damaged" goes to the extended one, and
    // "first" is the chosen vault as "name:damage", so "Travel:" means a vault without damage.
    QTest::addColumn<bool>("config");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QStringList>("damaged");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("first");

    const QStringList login{"languageChanged", "openLogin"};
    // A settings file that does not read: in the plain list, at its place.
    QTest::newRow("settings") << true << "<name>Broken</name><name>Travel</name>"
                              << QStringList{"Broken|settings"} << login << "Broken:settings";
    // A folder that cannot be looked into: neither in the plain list nor
    // seen by the configuration check.
    QTest::newRow("permission") << false << "" << QStringList{"Locked|permission"} << login
                                << "Locked:permission";
    // Locked is in the extended list alone and comes after the vaults of the plain list, so Travel
    // stays the one chosen.
    QTest::newRow("permission after the readable ones")
        << true << "<name>Travel</name>" << QStringList{"Locked|permission"} << login << "Travel:";
    // Without a configuration only a folder that cannot be looked into
    // stands for a vault.
    QTest::newRow("no configuration, settings") << false << "" << QStringList{"Broken|settings"}
                                                << QStringList{"openInstall"} << "";
}

void LockvaneLoginControllerTest::damagedVaultsAreListedForLogin()
{
    QFETCH(bool, config);
    QFETCH(QString, plain);
    QFETCH(QStringList, damaged);
    QFETCH(QStringList, expected);
    QFETCH(QString, first);

    scriptVaults(config, {"Travel|FR"});
    // Set after scriptVaults so that the row's own list counts; Travel's settings stay scripted
    // for the rows that name it.
    qx::fake::setAnswer("qxBackup_ListProfiles", Answer(("<profiles>" + plain + "</profiles>").toStdWString()));
    vaultlogin::scriptDamaged(damaged);
    LockvaneLoginController c;
    SignalLog log(&c);
    c.startLogin();
    QCOMPARE(log.lines, expected);
    // The row that ends on the install page has no chosen vault to look at.
    if (first.isEmpty())
        return;
    const auto profile = ModelLazyFactory::getLoginProfileModel()->getProfile();
    QCOMPARE(profile->getProfileName() + ":" + profile->getDamage(), first);
}

void LockvaneLoginControllerTest::aDamagedVaultSaysWhyItDoesNotOpen_data()
{
    // "message" is the engine's text with the path on a second line; "key" is what the shown
    // message must begin with.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("key");

    QTest::newRow("settings") << "79" << "The profile's settings file is damaged\nPath1: /k/My Vaults/Broken/qxOptions.xml"
                              << "T(QT_QJ_DAMAGE_VAULT_SETTINGS)";
    QTest::newRow("permission") << "13" << "The profile's folder cannot be read\nPath1: /k/My Vaults/Broken"
                                << "T(QT_QJ_DAMAGE_VAULT_PERMISSION)";
}

void LockvaneLoginControllerTest::aDamagedVaultSaysWhyItDoesNotOpen()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, key);

    scriptVaults(true, {"Travel|FR"});
    qx::fake::setAnswer("qxBackup_ListProfiles", Answer(L"<profiles><name>Broken</name></profiles>"));
    // Both rows mark the vault as "settings", yet the one answered with 13 expects the permission
    // text. So the reason shown comes from the engine's answer to the opening, not from the mark
    // in the list.
    vaultlogin::scriptDamaged({"Broken|settings"});
    qx::fake::setAnswer("qxBackup_SetCurrentProfile",
                        Answer::error(code.toStdWString(), L"ERROR", message.toStdWString()));
    LockvaneLoginController c;
    c.startLogin();
    SignalLog log(&c);
    ModelLazyFactory::getLoginProfileModel()->setTypedPassword("typed-Word1");
    // Forgets the calls made by startLogin, so the counts below speak of the opening alone.
    qx::fake::clearCalls();
    vaultlogin::MessageText shown;
    c.slot_openProfile();
    QVERIFY(!shown.timedOut());
    // Why, and no password refusal: the password was never the cause.
    QVERIFY2(shown.text.startsWith(key), qPrintable(shown.text));
    QVERIFY2(shown.text.contains("T(QT_QJ_DAMAGE_NOTHING_CHANGED)"), qPrintable(shown.text));
    // No openError line follows the wait, neither for the name nor for the password.
    QCOMPARE(log.lines, (QStringList{"showPleaseWait", "hidePleaseWait"}));
    QVERIFY(ModelLazyFactory::getLoginProfileModel()->getTypedPassword().isEmpty());
    // Its settings are not read again; the engine says why.
    QCOMPARE(vaultlogin::count("qxBackup_ReadProfile"), 0);
    // The engine is asked to open the vault, with the typed password, although the list already
    // marks it as damaged.
    QCOMPARE(vaultlogin::args("qxBackup_SetCurrentProfile"), (QStringList{"Broken", "typed-Word1"}));
}

void LockvaneLoginControllerTest::aDamagedCatalogueIsShownAndTheLoginPageComesBack()
{
    scriptVaults(true, {"Travel|FR"});
    LockvaneLoginController c;
    c.startLogin();
    SignalLog log(&c);
    ModelLazyFactory::getLoginProfileModel()->setTypedPassword("typed-Word1");
    c.slot_openProfile();
    // The engine tells of a damaged catalogue in two events. The exception names the store and the
    // damage; Options_File_Missing then ends the opening, and the message appears at that point.
    const QString damage = "<event type=\"exception\"><exception code=\"79\" store=\"catalogue\" damage=\"cut\" "
                           "path=\"/k/My Vaults/Travel/database.db\">The catalogue is damaged</exception></event>";
    const QString missing = "<event type=\"Options_File_Missing\"/>";
    // Dispatched with no MessageText in place: this event just has the damage remembered, and
    // shows no message of its own.
    vaultlogin::dispatch(damage);
    {
        vaultlogin::MessageText shown;
        vaultlogin::dispatch(missing);
        QVERIFY(!shown.timedOut());
        QVERIFY2(shown.text.startsWith("T(QT_QJ_DAMAGE_CATALOGUE_CUT)"), qPrintable(shown.text));
        QVERIFY2(shown.text.contains("T(QT_QJ_DAMAGE_NOT_OPENED)"), qPrintable(shown.text));
    }
    // One wait for one opening, then the login page again, where a plain Options_File_Missing
    // would have led to a quit.
    QCOMPARE(log.lines, (QStringList{"showPleaseWait", "hidePleaseWait", "languageChanged", "openLogin"}));
    QVERIFY(ModelLazyFactory::getLoginProfileModel()->getTypedPassword().isEmpty());
    // Gives a quit left in the event loop its chance to happen, so that the check below means
    // something.
    QCoreApplication::processEvents();
    QVERIFY(!gquit);

    // The damage is told once: an opening asked for since, then its
    // "Options_File_Missing" alone, takes the former road.
    c.slot_openProfile();
    // A new watcher is needed, since the one above closed its single message and ended with its
    // block.
    vaultlogin::MessageText shown;
    vaultlogin::dispatch(missing);
    QVERIFY(!shown.timedOut());
    QCOMPARE(shown.text, QString("T(QT_BCK_ERROR_LOADING_DLL)"));
    // The test ends with the flag raised; cleanup takes care of the quit.
    QTRY_VERIFY(gquit);
}

void LockvaneLoginControllerTest::otherKindsChangeNothing()
{
    scriptVaults(true, {"Travel|FR"});
    LockvaneLoginController c;
    c.startLogin();
    SignalLog log(&c);
    // startLogin has made calls of its own, and the check for an empty call list at the end would
    // see them.
    qx::fake::clearCalls();
    // The results are errors on purpose: even a failure of these kinds must give no signal, no
    // message and no call to the engine.
    for (qx::core::lastRequestType_t kind : {qx::core::REQ_ENGINE_STARTED, qx::core::REQ_LIST_PROFILES})
        emit BackupActionController::getInstance()->signal_requestProcessed(
            kind, RequestResult::fromValue("1", "MEDIUM", "x", true));
    QVERIFY(log.lines.isEmpty());
    QVERIFY(qx::fake::calls().empty());
}

void LockvaneLoginControllerTest::deletionEndIsRelayed()
{
    // No startLogin here: the constructor alone connects the controller to the bridge.
    LockvaneLoginController c;
    SignalLog log(&c);
    emit BackupActionController::getInstance()->signal_profileDeleted();
    QCOMPARE(log.lines, QStringList{"profileDeleted"});
}

// A Q_OBJECT class defined in a .cpp file needs its .moc file included after the class, so the
// include below must stay at the end and keep this file's name.
QX_TEST_CLASS(LockvaneLoginControllerTest)
#include "LockvaneLoginControllerTest.moc"
