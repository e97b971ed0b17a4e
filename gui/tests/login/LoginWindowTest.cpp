// The backup editions' login window over its login controller and the fake
// engine (texts "T(key)"), in the test edition as product line 1 and 2,
// without a chooser (the program's factory) and with a test chooser: what
// is shown, the OK button, the relays and connections of each line, the
// PIN pad's place, state and company, the owner card, and the close.
#include "support/ChildWidget.h"
#include "support/MemoryCredentialStore.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "controller/AppWindows.h"
#include "controller/LoginController.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/DesktopSettings.h"
#include "core/InstallPathSingleton.h"
#include "core/ProfileSettings.h"
#include "core/QxApplication.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/AbstractChooseProfileWidget.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/frame/QtWidgetFactory.h"
#include "view/login/BackupManagerLoginDialog.h"
#include "view/login/LoginWindow.h"
#include "view/login/LostAndFoundWidget.h"
#include "view/login/PinCodeDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using qx::branding::IBranding;
using qx::controller::LoginController;
using qx::core::BackupActionController;
using qx::test::child;
using qx::view::AbstractChooseProfileWidget;
using qx::view::LoginWindow;

namespace {

// Plain int, because the data columns and useLine() carry the line as int; useLine() turns it back
// into the enum.
const int kLine1 = IBranding::PRODUCT_LINE_BACKUP;
const int kLine2 = IBranding::PRODUCT_LINE_SYNC;

// What happened, in order: the window's signals, what its chooser was told
// ("chooser:"), and the profiles the engine was asked to load.
class Log {
  public:
    QStringList lines;

    // The loads are appended after the signals, whatever the true order was. They come from the
    // engine's global record, so even a Log that watches nothing reports them, including those
    // made before it existed.
    QStringList all() const
    {
        QStringList out = lines;
        for (const qx::fake::Call& call : qx::fake::calls("qxBackup_SetCurrentProfile"))
            out << "load(" + QString::fromStdWString(call.args.at(0)) + "," +
                       QString::fromStdWString(call.args.at(1)) + ")";
        return out;
    }

    // Only what is emitted after this call is logged; signals sent while the window was being
    // built are missed.
    void watch(LoginWindow& w)
    {
        using W = LoginWindow;
        plain(w, &W::signal_LostAndFoundToLoad, "lostAndFoundToLoad");
        plain(w, &W::signal_profileListEmpty, "profileListEmpty");
        plain(w, &W::signal_loginDone, "loginDone");
        plain(w, &W::signal_newProfile, "newProfile");
        plain(w, &W::signal_disableSysTray, "disableSysTray");
        plain(w, &W::signal_enableSysTray, "enableSysTray");
        plain(w, &W::signal_importProfile, "importProfile");
        plain(w, &W::signal_windowClosed, "windowClosed");
        // A bool goes through arg() as a number, so true is logged as "direction(1)" and false as
        // "direction(0)".
        QObject::connect(&w, &W::signal_changeStateDirection, &context_,
                         [this](bool hidden) { lines << QString("direction(%1)").arg(hidden); });
    }

  private:
    // The lambda takes no arguments, so any that the signal carries are dropped. It keeps the bare
    // pointer, so name must be a string literal or live as long as the connection.
    template <typename Signal> void plain(LoginWindow& w, Signal signal, const char* name)
    {
        QObject::connect(&w, signal, &context_, [this, name] { lines << name; });
    }
    // Receiver context of the connections. It is destroyed before lines, and its end cuts the
    // lambdas that hold this, so a Log may go before the window it watches.
    QObject context_;
};

// A chooser without any content of its own: each override only notes the call in the list it was
// given. That list is not owned and must outlive the chooser.
class TestChooser : public AbstractChooseProfileWidget {
  public:
    TestChooser(QSharedPointer<qx::model::LoginProfileModel> login, QWidget* parent, QStringList* log)
        : AbstractChooseProfileWidget(login, parent), log_(log)
    {
        resize(360, 300);
    }
    void setProfileList(QList<QSharedPointer<qx::model::ProfileModel>>& profiles) override
    {
        *log_ << QString("chooser:list(%1)").arg(profiles.size());
    }
    void slot_profileOpenError(bool name) override { *log_ << QString("chooser:openError(%1)").arg(name); }
    void slot_profileDeletedUpdate() override { *log_ << "chooser:deleted"; }
    void slot_clickedPinCode(QString code) override { *log_ << "chooser:pin(" + code + ")"; }
    void slot_changeStateDirection(bool hidden) override
    {
        *log_ << QString("chooser:direction(%1)").arg(hidden);
    }

  private:
    QStringList* log_;
};

// Overrides only the creation of the chooser; whatever else the window asks for comes from
// QtWidgetFactory.
class ChooserFactory : public qx::view::QtWidgetFactory {
  public:
    explicit ChooserFactory(QStringList* log) : log_(log) {}
    QSharedPointer<AbstractChooseProfileWidget>
    createChooseProfileWidget(QSharedPointer<qx::model::LoginProfileModel> login, QWidget* parent) override
    {
        return QSharedPointer<AbstractChooseProfileWidget>(new TestChooser(login, parent, log_));
    }

  private:
    QStringList* log_;
};

// One stimulus of the relay table.
struct Stimulus {
    const char* name;
    std::function<void(LoginWindow&)> act;
    // The expected log for each product line, in the order relays() joins it: the window's signals
    // and the card's entries, then the loads, then the chooser's entries. An empty list demands
    // that nothing is heard.
    QStringList line1;
    QStringList line2;
};

// Only for windows built with a ChooserFactory in place; without one the pointer is null and must
// not be dereferenced.
AbstractChooseProfileWidget& chooserOf(LoginWindow& w)
{
    return *w.chooser();
}

const QList<Stimulus>& stimuli()
{
    // Static, because relays_data() hands out positions in this table and relays() keeps a
    // reference to an entry; both need one table that stays.
    static const QList<Stimulus> table = {
        {"new profile", [](LoginWindow& w) { emit chooserOf(w).signal_newProfile(); }, {"newProfile"},
         {"newProfile"}},
        {"list empty", [](LoginWindow& w) { emit chooserOf(w).signal_profileListEmpty(); }, {"profileListEmpty"},
         {"profileListEmpty"}},
        {"tray on", [](LoginWindow& w) { emit chooserOf(w).signal_enableSysTray(); }, {"enableSysTray"},
         {"enableSysTray"}},
        {"tray off", [](LoginWindow& w) { emit chooserOf(w).signal_disableSysTray(); }, {"disableSysTray"},
         {"disableSysTray"}},
        {"import", [](LoginWindow& w) { emit chooserOf(w).signal_importProfile(); }, {"importProfile"},
         {"importProfile"}},
        // Line 2 has no action controller in this program: nothing opens.
        {"open profile", [](LoginWindow& w) { emit chooserOf(w).signal_openProfile(); }, {"load(Home,typed)"},
         {"chooser:openError(1)"}},
        {"open error", [](LoginWindow& w) { emit w.controller()->signal_profileOpenError(false); },
         {"chooser:openError(0)"}, {"chooser:openError(0)"}},
        {"profile deleted",
         [](LoginWindow&) { emit BackupActionController::getInstance()->signal_profileDeleted(); },
         {"chooser:deleted"}, {}},
        {"chooser's language", [](LoginWindow& w) { emit chooserOf(w).signal_languageChanged(); }, {},
         {"card:language"}},
        {"main screen", [](LoginWindow& w) { emit w.controller()->signal_openMainScreen(); }, {"loginDone"},
         {"loginDone"}},
        {"quit", [](LoginWindow& w) { emit chooserOf(w).signal_quitApplication(); }, {}, {"windowClosed"}},
        {"pad", [](LoginWindow& w) { emit chooserOf(w).signal_openPinCode(); }, {},
         {"direction(0)", "chooser:direction(0)"}},
        {"pad key",
         [](LoginWindow& w) {
             if (!w.pinCode().isNull())
                 emit w.pinCode()->signal_pinCode("7");
         },
         {}, {"chooser:pin(7)"}},
        {"window's pad state", [](LoginWindow& w) { emit w.signal_changeStateDirection(true); }, {"direction(1)"},
         {"direction(1)", "chooser:direction(1)"}},
        // The card's load reads nothing without an action controller.
        {"card load", [](LoginWindow& w) { emit w.signal_LostAndFoundToLoad(); }, {"lostAndFoundToLoad"},
         {"lostAndFoundToLoad", "card:error"}},
    };
    return table;
}

} // namespace

// A test picks its line with useLine(), sets the factory and the command line if it needs them,
// and only then builds the window, which settles its chooser, its mode and its wiring while it is
// constructed.
class LoginWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void withoutChooser_data();
    void withoutChooser();
    void okOpensTheLoginModelsProfileAndStays();
    void relays_data();
    void relays();
    void commandLineProfileOpensSilently();
    void wiredOnceWhenAskedAgain();
    void padFollowsTheWindow_data();
    void padFollowsTheWindow();
    void openPinCodeTwice();
    void showAndHideCarryThePad();
    void ownerCardRunsLoaded();
    void closeAnnouncesOnce_data();
    void closeAnnouncesOnce();
    void theApplicationControllersWindows();

  private:
    void useLine(int line);
    void chooseHome();

    // Kept so that useLine() can change the product line of the edition already in use.
    QSharedPointer<edition::TestEdition> m_edition;
    // The directory is deleted with the pointer, so it has to last as long as the install path
    // points to it.
    QScopedPointer<QTemporaryDir> m_install;
    // Filled by the TestChooser of the running test and emptied in init(). As a member it outlives
    // the windows, which are local to the tests.
    QStringList m_chooserLog;
};

void LoginWindowTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    // Both controllers are global, so connections or state from the previous test would otherwise
    // reach this one.
    qx::core::AppActionController::release();
    m_edition = edition::makeTest();
    m_install.reset(new QTemporaryDir);
    qx::core::InstallPathSingleton::setInstallPath(m_install->path(), false);
    qx::core::DesktopSettings::setCredentialStore(
        QSharedPointer<qx::core::ICredentialStore>(new qx::test::MemoryCredentialStore));
    // The command line is static: a --profile left over from another test would make the next
    // window open silently.
    qx::core::QxApplication::commandLine = qx::parser::CommandLineParser();
    // The login model is shared through its factory and keeps its profile and typed password
    // between tests, so both are emptied by hand.
    const auto login = qx::model::ModelLazyFactory::getLoginProfileModel();
    login->setProfile(QSharedPointer<qx::model::ProfileModel>());
    login->setTypedPassword(QString());
    // Only "Work" is listed. "Home", used by chooseHome(), exists solely in the login model, so a
    // load of Home can only have come from there.
    qx::fake::setAnswer("qxBackup_ListProfiles", qx::fake::Answer(L"<profiles><name>Work</name></profiles>"));
    // Builds the document from the name asked for, so any profile can be read: for "Work" the uid
    // is "uid-Work" and the login name "Work".
    qx::fake::setAnswer("qxBackup_ReadProfile", [](const qx::fake::Call& call) {
        const QString name = QString::fromStdWString(call.args.at(0));
        return qx::fake::Answer(
            QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<profile version=\"2\">\n"
                    "  <profileinfo uid=\"uid-" + name + "\" creationDate=\"20240102T030405\">\n"
                    "    <login name=\"" + name + "\" hostPlatform=\"mac\" hostId=\"host-1\" />\n"
                    "    <encryption doCrypt=\"true\" recovery=\"hint\" />\n"
                    "  </profileinfo>\n  <options><syncRules /></options>\n</profile>\n")
                .toStdWString());
    });
    m_chooserLog.clear();
}

void LoginWindowTest::cleanup()
{
    // An empty pointer brings back the state without a chooser that withoutChooser() and others
    // count on.
    LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>());
    qx::core::ProfileSettings::resetForTesting();
    qx::core::DesktopSettings::setCredentialStore(QSharedPointer<qx::core::ICredentialStore>());
    qx::core::QxApplication::commandLine = qx::parser::CommandLineParser();
    qx::core::ActionControllerLazyFactory::reset();
    qx::core::AppActionController::release();
}

void LoginWindowTest::useLine(int line)
{
    m_edition->productLine = IBranding::ProductLine(line);
    // Dropped after the line is set, so that no controller made under the previous line is used
    // with the new one.
    qx::core::ActionControllerLazyFactory::reset();
}

// Fills the shared login model, not the window, so it also works for a window that has already
// been built.
void LoginWindowTest::chooseHome()
{
    const QSharedPointer<qx::model::ProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setProfileName("Home");
    const auto login = qx::model::ModelLazyFactory::getLoginProfileModel();
    login->setProfile(profile);
    login->setTypedPassword("typed");
}

void LoginWindowTest::withoutChooser_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("line 1") << kLine1;
    QTest::newRow("line 2") << kLine2;
}

void LoginWindowTest::withoutChooser()
{
    QFETCH(int, line);
    useLine(line);
    LoginWindow w(false, nullptr);
    // Watches before the show, so the empty log at the end covers the show, the list and the
    // language change.
    Log log;
    log.watch(w);
    QCOMPARE(w.objectName(), QString("loginWindow"));
    QCOMPARE(w.windowTitle(), QString("T(PRODUCTNAME)"));
    QVERIFY(w.chooser().isNull());
    QVERIFY(!w.isSilentMode());
    w.show();
    QPushButton* ok = child<QPushButton>(w, "okButton");
    if (line == kLine1) {
        QVERIFY(ok->isVisible());
        QCOMPARE(ok->text(), QString("T(QT_BACKUP_BCKP_ONLINE_ACCOUNT_MANAGEMENT_LOGIN)"));
        QVERIFY(!child<QPushButton>(w, "rejectButton")->isVisible());
        QVERIFY(!child<QPushButton>(w, "noButton")->isVisible());
        QVERIFY(!w.isCloseOnOK());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(w.pinCode().isNull());
        QVERIFY(w.lostAndFound().isNull());
    } else {
        QVERIFY(!ok->isVisible());
        QVERIFY(!w.pinCode().isNull());
        QVERIFY(!w.pinCode()->isVisible());
        QVERIFY(!w.lostAndFound().isNull());
    }
    // Without a chooser: the list only hides the overlay, the show tells
    // nothing, a language change leaves the button alone.
    w.slot_showPleaseWait(false);
    w.setProfileList({QSharedPointer<qx::model::ProfileModel>(new qx::model::BackupProfileModel)});
    QVERIFY(!w.pleaseWait()->isVisible());
    // A marker text: a translation written by slot_localize() would replace it.
    ok->setText("kept");
    w.slot_localize();
    QCOMPARE(ok->text(), QString("kept"));
    QCOMPARE(log.all(), QStringList());
}

void LoginWindowTest::okOpensTheLoginModelsProfileAndStays()
{
    useLine(kLine1);
    LoginWindow w(false, nullptr);
    chooseHome();
    w.show();
    QTest::mouseClick(child<QPushButton>(w, "okButton"), Qt::LeftButton);
    // The second click proves that the first neither closed the window nor disabled the button:
    // each click asks for a load.
    QTest::mouseClick(child<QPushButton>(w, "okButton"), Qt::LeftButton);
    // Not watching yet; all() still finds both loads in the engine's record.
    Log log;
    QCOMPARE(log.all(), QStringList({"load(Home,typed)", "load(Home,typed)"}));
    QVERIFY(w.isVisible());
    // The engine's answer leaves the window as signal_loginDone.
    log.watch(w);
    // Plays the engine's answer by hand, since the fake engine only records the load and the
    // window waits for this signal.
    emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_PROFILE_LOADED,
                                                                         qx::core::RequestResult());
    QVERIFY(log.lines.contains("loginDone"));
}

void LoginWindowTest::relays_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("stimulus");
    // Two rows for each of the 15 stimuli, 30 in all. The column holds the index, because a
    // Stimulus with its function is no type known to the meta-object system.
    for (int i = 0; i < stimuli().size(); ++i) {
        QTest::addRow("line 1, %s", stimuli().at(i).name) << kLine1 << i;
        QTest::addRow("line 2, %s", stimuli().at(i).name) << kLine2 << i;
    }
}

void LoginWindowTest::relays()
{
    QFETCH(int, line);
    QFETCH(int, stimulus);
    const Stimulus& s = stimuli().at(stimulus);
    useLine(line);
    // Set before the window is built, since the constructor already asks for the chooser.
    LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>(new ChooserFactory(&m_chooserLog)));
    LoginWindow w(false, nullptr);
    QVERIFY(!w.chooser().isNull());
    // Needed by the "open profile" stimulus, whose load carries this name and password.
    chooseHome();
    Log log;
    log.watch(w);
    if (!w.lostAndFound().isNull()) {
        QObject::connect(w.lostAndFound().data(), &qx::view::LostAndFoundWidget::signal_languageChanged,
                         w.lostAndFound().data(), [&log] { log.lines << "card:language"; });
        QLabel* error = child<QLabel>(*w.lostAndFound(), "errorLabel");
        s.act(w);
        // The error is no signal, so it is read off the label after the stimulus. isHidden() asks
        // for the label's own state; isVisible() would be false anyway while the card is not on
        // screen.
        if (!error->isHidden())
            log.lines << "card:error";
    } else {
        s.act(w);
    }
    QCOMPARE(log.all() + m_chooserLog, line == kLine1 ? s.line1 : s.line2);
}

void LoginWindowTest::commandLineProfileOpensSilently()
{
    useLine(kLine1);
    LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>(new ChooserFactory(&m_chooserLog)));
    // Parsed before the constructor runs, which decides on the silent mode and starts the load.
    qx::core::QxApplication::commandLine.parse({"MorvaneBackup", "--profile=Work", "--pwd=right"});
    LoginWindow w(false, nullptr);
    Log log;
    log.watch(w);
    QVERIFY(w.isSilentMode());
    // The chooser was never wired nor placed.
    QVERIFY(!w.isButtonRowShown());
    // The factory did supply a chooser; the silent mode just leaves it hidden.
    QVERIFY(w.chooser()->isHidden());
    // The load has gone out during construction, before log was watching. No profile was chosen in
    // the model, so name and password come from the command line.
    QCOMPARE(Log().all(), QStringList({"load(Work,right)"}));
    emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_PROFILE_LOADED,
                                                                         qx::core::RequestResult());
    // Compares lines and not all(), which would add the load checked above.
    QCOMPARE(log.lines, QStringList({"loginDone"}));
}

// A command-line profile refused: the controller asks for the chooser
// again; each request still reaches the window once.
void LoginWindowTest::wiredOnceWhenAskedAgain()
{
    useLine(kLine1);
    LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>(new ChooserFactory(&m_chooserLog)));
    qx::core::QxApplication::commandLine.parse({"MorvaneBackup", "--profile=Work", "--pwd=wrong"});
    LoginWindow w(false, nullptr);
    // The refusal brings up the chooser for the first time; the direct call below asks for it once
    // more, so the wiring is reached twice.
    emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_WRONG_PASSWORD,
                                                                         qx::core::RequestResult());
    w.slot_openChooseProfile();
    QVERIFY(w.isButtonRowShown());
    QVERIFY(!w.chooser()->isHidden());
    Log log;
    log.watch(w);
    // Removes the load of "Work" made during construction; otherwise it would appear in front of
    // the one the click causes.
    qx::fake::clearCalls();
    chooseHome();
    emit w.chooser()->signal_newProfile();
    // Emitted before the click, yet expected last, because the chooser's list is appended after
    // the window's signals and the loads. A connection made twice would show as a repeated entry.
    emit w.controller()->signal_profileOpenError(true);
    w.show();
    QTest::mouseClick(child<QPushButton>(w, "okButton"), Qt::LeftButton);
    // The show tells the chooser the pad's state (false) in every line.
    QCOMPARE(log.all() + m_chooserLog,
             QStringList({"newProfile", "direction(0)", "load(Home,typed)", "chooser:openError(1)"}));
}

void LoginWindowTest::padFollowsTheWindow_data()
{
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::newRow("one move") << QList<QPoint>{QPoint(40, 30)};
    // Several moves in a row, the last back to the origin, show that the place is worked out anew
    // and errors do not add up.
    QTest::newRow("moves") << QList<QPoint>{QPoint(10, 10), QPoint(300, 120), QPoint(0, 0)};
}

void LoginWindowTest::padFollowsTheWindow()
{
    QFETCH(QList<QPoint>, moves);
    useLine(kLine2);
    // The chooser is needed here: without one the pad does not appear with the window.
    LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>(new ChooserFactory(&m_chooserLog)));
    LoginWindow w(false, nullptr);
    w.show();
    const QSize padSize = w.pinCode()->size();
    for (const QPoint& to : moves) {
        w.move(to);
        // The window system may carry out a move later, so the test waits for the position before
        // it looks at the pad.
        QTRY_COMPARE(w.pos(), to);
        const QPoint inner = w.geometry().topLeft();
        // Measured from geometry(), which leaves out the frame that pos() includes. With the inner
        // corner at (40, 52) and a width of 400, the pad belongs at (441, 282), one pixel beyond
        // the right edge.
        QCOMPARE(w.pinCode()->pos(), QPoint(inner.x() + w.width() + 1, inner.y() + 230));
        QCOMPARE(w.pinCode()->size(), padSize);
    }
}

void LoginWindowTest::openPinCodeTwice()
{
    useLine(kLine2);
    LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>(new ChooserFactory(&m_chooserLog)));
    LoginWindow w(false, nullptr);
    Log log;
    log.watch(w);
    QVERIFY(!w.pinCode()->isVisible());
    // The window itself is never shown here. A child widget would then stay invisible, so the pad
    // must be a window of its own.
    emit w.chooser()->signal_openPinCode();
    QVERIFY(w.pinCode()->isVisible());
    QCOMPARE(w.pinCode()->pos(), w.pinCodePosition());
    QCOMPARE(w.pinCode()->size(), QSize(115, 120));
    // The same request works as a switch: the first opens the pad, the second hides it.
    emit w.chooser()->signal_openPinCode();
    QVERIFY(!w.pinCode()->isVisible());
    // The flag means hidden: 0 goes with the pad opening, 1 with its closing.
    QCOMPARE(log.lines, QStringList({"direction(0)", "direction(1)"}));
}

void LoginWindowTest::showAndHideCarryThePad()
{
    useLine(kLine2);
    {
        // Built before the factory is set, so it has no chooser: the show leaves the pad hidden
        // and announces nothing.
        LoginWindow bare(false, nullptr);
        Log log;
        log.watch(bare);
        bare.show();
        QVERIFY(!bare.pinCode()->isVisible());
        QCOMPARE(log.lines, QStringList());
    }
    LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>(new ChooserFactory(&m_chooserLog)));
    LoginWindow w(false, nullptr);
    Log log;
    log.watch(w);
    w.show();
    QVERIFY(w.pinCode()->isVisible());
    w.hide();
    QVERIFY(!w.pinCode()->isVisible());
    w.show();
    QVERIFY(w.pinCode()->isVisible());
    // One entry for each show and none for the hide. Unlike the switch in openPinCodeTwice(),
    // hiding the window takes the pad along without announcing it.
    QCOMPARE(log.lines, QStringList({"direction(0)", "direction(0)"}));
}

void LoginWindowTest::ownerCardRunsLoaded()
{
    useLine(kLine2);
    LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>(new ChooserFactory(&m_chooserLog)));
    LoginWindow w(false, nullptr);
    Log log;
    log.watch(w);
    w.show();
    // Prepared before the request, because the emit below runs the card as a modal dialog and
    // returns only once that has been answered.
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Rejected);
    emit w.chooser()->signal_openLostAndFound();
    QVERIFY(answer.answered());
    QCOMPARE(answer.className(), QString("qx::view::LostAndFoundWidget"));
    // The program's controller read nothing: the card said so.
    QVERIFY(answer.text().contains("T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"));
    QVERIFY(log.lines.contains("lostAndFoundToLoad"));
    // The overlay must be gone again even though the load failed, or it would keep covering the
    // window.
    QVERIFY(!w.pleaseWait()->isVisible());
}

void LoginWindowTest::closeAnnouncesOnce_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("headerButton");
    QTest::newRow("line 1, close") << kLine1 << false;
    QTest::newRow("line 2, close") << kLine2 << false;
    QTest::newRow("line 2, header button") << kLine2 << true;
}

void LoginWindowTest::closeAnnouncesOnce()
{
    QFETCH(int, line);
    QFETCH(bool, headerButton);
    useLine(line);
    LoginWindow w(false, nullptr);
    Log log;
    log.watch(w);
    w.show();
    if (headerButton) {
        QPushButton* close = child<QPushButton>(w, "closeButton");
        QVERIFY(close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
    } else {
        // close() returns true only if the window accepted the close event, so a refusal fails
        // here.
        QVERIFY(w.close());
    }
    // Exactly one entry: the header button and the direct close must not each add an announcement
    // of their own.
    QCOMPARE(log.lines, QStringList({"windowClosed"}));
    QVERIFY(!w.isVisible());
}

// What the backup editions' application controller gets by default.
void LoginWindowTest::theApplicationControllersWindows()
{
    using qx::controller::AppWindows;
    useLine(kLine1);
    // Set before the window is made, so that isSilentMode() below has something to report.
    qx::core::QxApplication::commandLine.parse({"MorvaneBackup", "--profile=Work", "--pwd=right"});
    const AppWindows::LoginWindow login = AppWindows::makeLoginWindow(false);
    // The returned record holds the window under a general type; the cast shows which class stands
    // behind it by default.
    QVERIFY(qobject_cast<LoginWindow*>(login.window.data()) != nullptr);
    QVERIFY(login.isSilentMode());

    const AppWindows::PasswordDialog password = AppWindows::makePasswordDialog("Work");
    auto* dialog = qobject_cast<qx::view::BackupManagerLoginDialog*>(password.dialog.data());
    QVERIFY(dialog != nullptr);
    // The record's functions act on the dialog it carries, so their effect is read off the
    // dialog's labels.
    password.setProfileManager("Work", "hint");
    QVERIFY(child<QLabel>(*dialog, "managerLabel")->text().contains("Work"));
    // isVisible() is true only when the parents are on screen too, so the dialog is shown before
    // the label is checked.
    dialog->show();
    password.setBadPassword(true);
    QVERIFY(child<QLabel>(*dialog, "badPassword")->isVisible());
}

QX_TEST_CLASS(LoginWindowTest)
#include "LoginWindowTest.moc"
