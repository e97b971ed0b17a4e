// The manager options of the settings panel over a profile manager of the
// test's own: the default-profile chooser (hidden without the manager, the
// state it sets, the one name it records per refill, the user's choice)
// and the installation offer (the engine call, a failed and a successful
// end, an end it did not ask for).
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "core/AppActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/AbstractProfileManager.h"
#include "model/ModelLazyFactory.h"
#include "view/settings/BackupManagerOptionInstall.h"
#include "view/settings/SelectDefaultProfileWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using qx::core::AppActionController;
using qx::model::AbstractProfileManager;
using qx::view::BackupManagerOptionInstall;
using qx::view::SelectDefaultProfileWidget;

namespace manageroptionstest {

// Installed or not as the test says; it records the default names it is
// given and, like the program's, follows the installer's end.
class TestProfileManager : public AbstractProfileManager {
    Q_OBJECT

  public:
    // With this as context the connection ends with the manager, so the manager of a finished test
    // no longer reacts. It is made in init, ahead of any connection of the widgets built later,
    // and Qt calls slots in the order they were connected. The lambda leaves out the signal's
    // second argument, which Qt allows.
    TestProfileManager()
    {
        connect(AppActionController::getInstance().data(),
                &AppActionController::signal_applicationInstallerEnd, this, [this](bool success) {
                    // A failed end never takes back an earlier installation, and dataChanged goes
                    // out in both cases.
                    installed = installed || success;
                    emit dataChanged();
                });
    }

    bool isInstalled() const override { return installed; }
    void setDefaultProfile(const QString& name) override
    {
        // Each call is noted, repeated names too, before the base class stores the name for
        // getDefaultProfile.
        recorded << name;
        AbstractProfileManager::setDefaultProfile(name);
    }
    using AbstractProfileManager::setDefaultProfile;
    // Empty, so that an engine start adds nothing to the list calls the tests count.
    void slot_engineStarted() override {}

    // Setting this directly emits nothing: set it before building a widget, or emit dataChanged
    // afterwards.
    bool installed = false;
    QStringList recorded;
};

// The engine's list of this computer's profiles: names, "*" marking the
// default one.
std::wstring profileList(const QStringList& names)
{
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><profiles>";
    // The loop works on a copy, as the mark is cut off: "*beta" becomes name="beta" with
    // isDefault="true". Names go into the XML unescaped, so they must not hold quotes, "&" or "<".
    for (QString name : names) {
        const bool flagged = name.startsWith('*');
        if (flagged)
            name.remove(0, 1);
        xml += QString("<profile name=\"%1\" isDefault=\"%2\" doCrypt=\"true\" recovery=\"\" />")
                   .arg(name, flagged ? "true" : "false");
    }
    return (xml + "</profiles>").toStdWString();
}

int listCalls()
{
    // Counts from the reset in init, so each test starts at 0.
    return int(qx::fake::calls("qxBackup_ListProfilesExt").size());
}

} // namespace manageroptionstest

using manageroptionstest::TestProfileManager;

// The tests build the chooser, the offer or both inside m_panel, then drive them through the
// manager's dataChanged, the controller's installer signal, the button or the combo box. Results
// are read from the widgets, from the names the manager recorded and from the calls the fake
// engine noted. The installed flag and the engine's answers have to be set before a widget is
// built, because it already takes its state from them while being constructed.
class ManagerOptionsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void formsAsDesigned();
    void notInstalled();
    void installedWithoutProfiles();
    void refillRecordsOneName_data();
    void refillRecordsOneName();
    void userChoiceIsRecorded();
    void languageChangeDoesNotRefill();
    void installClickAsksTheEngine();
    void failedInstallationSaysSo();
    void successfulInstallationHidesTheOffer();
    void anEndNotAskedForShowsNothing();

  private:
    QSharedPointer<TestProfileManager> m_manager;
    // Owns the widgets of a test. It is never shown, so the tests ask isHidden, the widget's own
    // flag; isVisible would be false for each child here.
    std::unique_ptr<QWidget> m_panel;
};

void ManagerOptionsTest::init()
{
    qx::fake::reset();
    m_manager.reset(new TestProfileManager);
    // The factory needs the test's manager before any widget is built, or the widgets would work
    // with another one.
    qx::model::ModelLazyFactory::setProfileManagerForTesting(m_manager);
    m_panel.reset(new QWidget);
}

void ManagerOptionsTest::cleanup()
{
    // The widgets go first, while their manager is still alive; then the factory gives up its
    // reference, and last the test its own.
    m_panel.reset();
    qx::model::ModelLazyFactory::setProfileManagerForTesting(QSharedPointer<AbstractProfileManager>());
    m_manager.reset();
}

void ManagerOptionsTest::formsAsDesigned()
{
    auto* chooser = new SelectDefaultProfileWidget(m_panel.get());
    auto* offer = new BackupManagerOptionInstall(m_panel.get());
    QCOMPARE(chooser->objectName(), QString("SelectDefaultProfileWidget"));
    QCOMPARE(offer->objectName(), QString("BackupManagerOptionInstall"));
    QVERIFY(chooser->findChild<QLabel*>("speach")->wordWrap());
    QVERIFY(chooser->findChild<QComboBox*>("combobox"));
    QLabel* image = offer->findChild<QLabel*>("image");
    QCOMPARE(image->minimumSize(), QSize(90, 33));
    QCOMPARE(image->maximumSize(), QSize(90, 33));
    QVERIFY(image->hasScaledContents());
    QVERIFY(!image->pixmap(Qt::ReturnByValue).isNull());
    QPushButton* button = offer->findChild<QPushButton*>("installButton");
    QCOMPARE(button->maximumWidth(), 175);
    // Without an answer set for the translation call, the fake gives the key back inside T(...),
    // so the key in use can be checked.
    QCOMPARE(button->text(), QString("T(QT_BACKUP_BACKUPMANAGER_INSTALL_BUTTON)"));
    QCOMPARE(button->toolTip(), QString("<html>T(QT_LH_BACKUP_MANAGER)</html>"));
    QCOMPARE(chooser->findChild<QLabel*>("speach")->text(),
             QString("T(QT_BCKP_SELECT_PROFILE_BACKUPMANAGER_SPEACH)"));
    // The item-view base answers nothing.
    QVERIFY(chooser->visualRect(QModelIndex()).isNull());
    QVERIFY(!chooser->indexAt(QPoint(1, 1)).isValid());
}

void ManagerOptionsTest::notInstalled()
{
    auto* chooser = new SelectDefaultProfileWidget(m_panel.get());
    auto* offer = new BackupManagerOptionInstall(m_panel.get());
    // The signal repeats the check after construction: a change of a manager that is still not
    // installed must not start a list call either.
    emit m_manager->dataChanged();
    QVERIFY(chooser->isHidden());
    QVERIFY(!offer->isHidden());
    QCOMPARE(manageroptionstest::listCalls(), 0);
    QVERIFY(m_manager->recorded.isEmpty());
}

void ManagerOptionsTest::installedWithoutProfiles()
{
    m_manager->installed = true;
    qx::fake::setAnswer("qxBackup_ListProfilesExt", qx::fake::Answer(manageroptionstest::profileList({})));
    auto* chooser = new SelectDefaultProfileWidget(m_panel.get());
    auto* offer = new BackupManagerOptionInstall(m_panel.get());
    QVERIFY(!chooser->isHidden());
    QVERIFY(offer->isHidden());
    QCOMPARE(chooser->findChild<QComboBox*>("combobox")->count(), 0);
    QCOMPARE(m_manager->getState(), qx::model::IPM_INSTALLED_NO_PROFILE);
    // One entry that is an empty string, not an empty list: a refill without profiles still
    // records once, with no name.
    QCOMPARE(m_manager->recorded, QStringList({""}));
    const std::vector<qx::fake::Call> calls = qx::fake::calls("qxBackup_ListProfilesExt");
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls.at(0).args.at(0), std::wstring(L""));
    QCOMPARE(calls.at(0).args.at(1), std::wstring(L"false"));
}

void ManagerOptionsTest::refillRecordsOneName_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("current");
    // Without a flag the first profile becomes the default. The flagged rows put the mark in the
    // middle and at the end, where the choice has to move away from the first item.
    QTest::newRow("none flagged") << QStringList({"alpha", "beta", "gamma"}) << "alpha";
    QTest::newRow("one flagged") << QStringList({"alpha", "*beta", "gamma"}) << "beta";
    QTest::newRow("the last flagged") << QStringList({"alpha", "beta", "*gamma"}) << "gamma";
}

void ManagerOptionsTest::refillRecordsOneName()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, current);
    m_manager->installed = true;
    qx::fake::setAnswer("qxBackup_ListProfilesExt",
                        qx::fake::Answer(manageroptionstest::profileList(listed)));
    auto* chooser = new SelectDefaultProfileWidget(m_panel.get());
    QComboBox* box = chooser->findChild<QComboBox*>("combobox");
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QString("alpha"));
    QCOMPARE(box->itemText(2), QString("gamma"));
    QCOMPARE(box->currentText(), current);
    QCOMPARE(m_manager->getState(), qx::model::IPM_INSTALLED_WITH_PROFILE);
    // Qt makes the first item added to an empty combo box current, so filling it for "*gamma"
    // passes through "alpha"; that step must not be recorded, only "gamma".
    QCOMPARE(m_manager->recorded, QStringList({current}));

    // Each later change of the manager refills and records once more.
    m_manager->recorded.clear();
    emit m_manager->dataChanged();
    // Still 3 and not 6: a refill empties the box first.
    QCOMPARE(box->count(), 3);
    QCOMPARE(m_manager->recorded, QStringList({current}));
    // One call from the construction and one from the signal.
    QCOMPARE(manageroptionstest::listCalls(), 2);
}

void ManagerOptionsTest::userChoiceIsRecorded()
{
    m_manager->installed = true;
    qx::fake::setAnswer("qxBackup_ListProfilesExt",
                        qx::fake::Answer(manageroptionstest::profileList({"alpha", "*beta", "gamma"})));
    auto* chooser = new SelectDefaultProfileWidget(m_panel.get());
    // Forgets "beta", recorded by the first fill, so that what follows is the choice alone.
    m_manager->recorded.clear();
    // Changing the index from code stands in for the user's pick, so the chooser has to react to
    // an index change outside a refill.
    chooser->findChild<QComboBox*>("combobox")->setCurrentIndex(2);
    QCOMPARE(m_manager->recorded, QStringList({"gamma"}));
    // The name reached the base class as well, through the override.
    QCOMPARE(m_manager->getDefaultProfile(), QString("gamma"));
}

void ManagerOptionsTest::languageChangeDoesNotRefill()
{
    m_manager->installed = true;
    qx::fake::setAnswer("qxBackup_ListProfilesExt",
                        qx::fake::Answer(manageroptionstest::profileList({"alpha"})));
    auto* chooser = new SelectDefaultProfileWidget(m_panel.get());
    // Switched without a signal between the two widgets: the chooser is already filled as
    // installed, while the offer is built as not installed.
    m_manager->installed = false;
    auto* offer = new BackupManagerOptionInstall(m_panel.get());
    // Set after both widgets took their texts, so FR(...) can appear only if slot_localize asks
    // for the translation again.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        return qx::fake::Answer(L"FR(" + call.args.at(0) + L")");
    });
    m_manager->recorded.clear();

    chooser->slot_localize();
    offer->slot_localize();

    QCOMPARE(chooser->findChild<QLabel*>("speach")->text(),
             QString("FR(QT_BCKP_SELECT_PROFILE_BACKUPMANAGER_SPEACH)"));
    QPushButton* button = offer->findChild<QPushButton*>("installButton");
    QCOMPARE(button->text(), QString("FR(QT_BACKUP_BACKUPMANAGER_INSTALL_BUTTON)"));
    QCOMPARE(button->toolTip(), QString("<html>FR(QT_LH_BACKUP_MANAGER)</html>"));
    // The one call is from the chooser's construction. Relabelling neither asks for the list nor
    // records a name, so the selection stays as it was.
    QCOMPARE(manageroptionstest::listCalls(), 1);
    QVERIFY(m_manager->recorded.isEmpty());
    QCOMPARE(chooser->findChild<QComboBox*>("combobox")->count(), 1);
}

void ManagerOptionsTest::installClickAsksTheEngine()
{
    auto* offer = new BackupManagerOptionInstall(m_panel.get());
    QPushButton* button = offer->findChild<QPushButton*>("installButton");
    QVERIFY(button->isEnabled());
    button->click();
    // The button stays off while the installation runs, which prevents a second request; the end
    // signal turns it on again.
    QVERIFY(!button->isEnabled());
    const std::vector<qx::fake::Call> calls = qx::fake::calls("qxAPP_XstallSoftware");
    QCOMPARE(int(calls.size()), 1);
    // The fake keeps arguments as wide text, the flag included.
    QCOMPARE(calls.at(0).args.at(0), std::wstring(L"MANAGER"));
    QCOMPARE(calls.at(0).args.at(1), std::wstring(L"true"));
}

void ManagerOptionsTest::failedInstallationSaysSo()
{
    auto* chooser = new SelectDefaultProfileWidget(m_panel.get());
    auto* offer = new BackupManagerOptionInstall(m_panel.get());
    QPushButton* button = offer->findChild<QPushButton*>("installButton");
    button->click();

    // Has to be prepared before the signal: the message is modal and would hold up the emit below
    // until someone answers it.
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    emit AppActionController::getInstance()->signal_applicationInstallerEnd(false, QString());

    QVERIFY(answer.answered());
    QVERIFY2(answer.text().contains("T(QT_BACKUP_BACKUPMANAGER_INSTALL_FAILED)"), qPrintable(answer.text()));
    // After a failure the offer stays and can be tried again.
    QVERIFY(button->isEnabled());
    QVERIFY(!offer->isHidden());
    QVERIFY(chooser->isHidden());
    // The manager did emit dataChanged, but it is still not installed, so the chooser stays hidden
    // and asks for nothing.
    QCOMPARE(manageroptionstest::listCalls(), 0);
}

void ManagerOptionsTest::successfulInstallationHidesTheOffer()
{
    qx::fake::setAnswer("qxBackup_ListProfilesExt",
                        qx::fake::Answer(manageroptionstest::profileList({"alpha", "beta"})));
    auto* chooser = new SelectDefaultProfileWidget(m_panel.get());
    auto* offer = new BackupManagerOptionInstall(m_panel.get());
    offer->findChild<QPushButton*>("installButton")->click();

    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 500);
    emit AppActionController::getInstance()->signal_applicationInstallerEnd(
        true, QString("/Applications/Manager.app"));
    // Lets the event loop run for 50 ms, so a message opened late would still be noticed.
    QTest::qWait(50);

    QVERIFY(!answer.answered());
    QVERIFY(offer->isHidden());
    QVERIFY(!chooser->isHidden());
    QCOMPARE(chooser->findChild<QComboBox*>("combobox")->count(), 2);
    // No profile is flagged, so the first one is the default. It is recorded once, which shows
    // that the end of the installation leads to a single refill.
    QCOMPARE(m_manager->recorded, QStringList({"alpha"}));
    // Hidden for good: a later change does not bring it back.
    emit m_manager->dataChanged();
    QVERIFY(offer->isHidden());
}

void ManagerOptionsTest::anEndNotAskedForShowsNothing()
{
    auto* offer = new BackupManagerOptionInstall(m_panel.get());
    // The same failed end as in failedInstallationSaysSo, but without a click before it. The offer
    // reports only an installation it started itself.
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 500);
    emit AppActionController::getInstance()->signal_applicationInstallerEnd(false, QString());
    QTest::qWait(50);
    QVERIFY(!answer.answered());
    QVERIFY(offer->findChild<QPushButton*>("installButton")->isEnabled());
}

QX_TEST_CLASS(ManagerOptionsTest)

#include "ManagerOptionsTest.moc"
