// ctest-label: engine
// The online panel and the vault's logged-in band over the real engine,
// whose account and storage services are played by the engine's loopback
// HTTPS test service: a login from the panel's form switches a backup
// edition's panel to the logged-in page with the account and its space, and
// its log-out button brings the creation page back; in a vault edition the
// panel keeps its page while the band shows the space, and two local files
// dropped on the band, handed to uploadDroppedItems as the main window
// does, reach the storage service.
#include "engine/EngineTestSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/DesktopSettings.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/online/MainWindowOnlineLogged.h"
#include "view/online/OnlineFormWidget.h"
#include "view/online/OnlineLogOutWidget.h"
#include "view/online/OnlinePanelPages.h"
#include "view/online/OnlinePanelWidget.h"
#include "view/online/OnlineSpaceWidget.h"

#include "engine/OnlineServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using qx::controller::OnlineBackupController;
using qx::core::BackupActionController;
using qx::test::OnlineServices;
using qx::test::child;
using qx::view::OnlinePanelWidget;

namespace {

const char kPanelsPassword[] = "Corr3ct-Horse";

// Signs in from the panel's creation page, as a user does.
void signIn(OnlinePanelWidget& panel)
{
    QCheckBox* box = child<QCheckBox>(*panel.creationPage(), "logginCheckBox");
    if (!box->isChecked())
        box->click();
    qx::view::OnlineFormWidget* form = panel.creationPage()->form();
    QVERIFY(form->isLogginMode());
    qx::test::fillOnlineForm(*form, "bob@example.com", kPanelsPassword, false);
    QTest::mouseClick(child<QPushButton>(*form, "createPushButton"), Qt::LeftButton);
    QVERIFY(form->isWaiting());
}

QString spaceSentence(const qx::view::OnlineSpaceWidget& bar)
{
    return child<QLabel>(bar, "sizeMessageLabel")->text();
}

} // namespace

class OnlinePanelsOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void aLoginFromThePanelShowsTheAccountAndALogOutTheCreationPage();
    void inTheVaultTheBandShowsTheSpaceAndUploadsDroppedFiles();

  private:
    std::unique_ptr<OnlineServices> services_;
    QSharedPointer<edition::TestEdition> edition_;
    QSharedPointer<BackupActionController> c_;
    QSharedPointer<OnlineBackupController> online_;
    QSharedPointer<qx::model::BackupProfileModel> profile_;
    QString dropped_;
};

void OnlinePanelsOverEngineTest::initTestCase()
{
    services_.reset(new OnlineServices("bob@example.com", kPanelsPassword, "S2"));
    services_->accounts->setPartnerParameter("BACKUP_RESOURCE", "Backup");
    qx::core::DesktopSettings::resetForTesting();
    edition_ = qx::test::useOnlineEdition();
    dropped_ = QDir::homePath() + "/to drop";
    QVERIFY(qx::test::writeFile(dropped_ + "/first.txt", "first bytes"));
    QVERIFY(qx::test::writeFile(dropped_ + "/second.txt", "second bytes"));
    c_ = BackupActionController::getInstance();
    QVERIFY(!c_.isNull());
    online_ = OnlineBackupController::getInstance();
    online_->resetForTesting();
    QVERIFY(qx::test::startEngine(*c_));

    profile_ = qx::test::openOnlineProfile(*c_);
    QVERIFY(!profile_.isNull());
}

void OnlinePanelsOverEngineTest::cleanupTestCase()
{
    // The engine goes before the services it talks to.
    qx::test::endEngine(c_);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    online_->resetForTesting();
    online_.clear();
    services_.reset();
    qx::core::DesktopSettings::resetForTesting();
}

void OnlinePanelsOverEngineTest::aLoginFromThePanelShowsTheAccountAndALogOutTheCreationPage()
{
    OnlinePanelWidget panel(profile_, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    panel.slot_localize();
    panel.show();
    QVERIFY(panel.creationPage()->isVisible());
    signIn(panel);
    QTRY_VERIFY_WITH_TIMEOUT(panel.loggedPage()->isVisible(), 30000);
    QVERIFY(!panel.creationPage()->isVisible());
    QCOMPARE(child<QLabel>(*panel.loggedPage()->accountPanel(), "emailLabel")->text(), QString("bob@example.com"));
    // 1024 of 2048 bytes, as the service said.
    QTRY_COMPARE_WITH_TIMEOUT(profile_->getTotalOnlineSpace(), QString("2048"), 30000);
    const QString sentence = spaceSentence(*panel.loggedPage()->spaceBar());
    QVERIFY2(sentence.contains("1.0") && sentence.contains("2.0"), qPrintable(sentence));

    QTest::mouseClick(child<QPushButton>(*panel.loggedPage(), "logOutButton"), Qt::LeftButton);
    QVERIFY(!online_->getIsLogged());
    QVERIFY(panel.creationPage()->isVisible());
    QVERIFY(!panel.loggedPage()->isVisible());
    // The form comes back in login mode.
    QVERIFY(panel.creationPage()->form()->isLogginMode());
}

void OnlinePanelsOverEngineTest::inTheVaultTheBandShowsTheSpaceAndUploadsDroppedFiles()
{
    edition_->vault = true;
    OnlinePanelWidget panel(profile_, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    panel.displaySimpleVersion();
    panel.slot_localize();
    panel.show();
    qx::view::MainWindowOnlineLogged band(profile_, nullptr);
    band.slot_localize();
    band.show();
    signIn(panel);
    QTRY_VERIFY_WITH_TIMEOUT(online_->getIsLogged(), 30000);
    // The page stays: the vault's band shows the account.
    QVERIFY(panel.creationPage()->isVisible());
    QVERIFY(!panel.loggedPage()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(profile_->getTotalOnlineSpace(), QString("2048"), 30000);
    const QString sentence = spaceSentence(*band.spaceBar());
    QVERIFY2(sentence.contains("1.0") && sentence.contains("2.0"), qPrintable(sentence));

    // As the main window does with what is dropped on the band.
    QList<bool> taken;
    connect(&band, &qx::view::MainWindowOnlineLogged::signal_ItemsDropped, this, [&](const QList<QUrl>& urls) {
        c_->stopOnlineBackup();
        const QString folder = profile_->getOnlineDropFolder().isEmpty() ? "/" + profile_->getProfileName()
                                                                         : profile_->getOnlineDropFolder();
        taken << c_->uploadDroppedItems(folder, urls);
    });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped_ + "/first.txt"), QUrl::fromLocalFile(dropped_ + "/second.txt")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&band, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&band, &drop);
    QCOMPARE(taken, QList<bool>{true});
    QTRY_VERIFY_WITH_TIMEOUT(!c_->isSyncInProgress(), 60000);
    const QString tree = QString::fromStdString(services_->storage->describe(services_->resource));
    QVERIFY2(tree.contains("first.txt") && tree.contains("second.txt"), qPrintable(tree));

    QTest::mouseClick(child<QPushButton>(band, "logoutBtn"), Qt::LeftButton);
    QVERIFY(!online_->getIsLogged());
    QVERIFY(profile_->getOnlinePwd().isEmpty());
    edition_->vault = false;
}

QX_TEST_CLASS(OnlinePanelsOverEngineTest)
#include "OnlinePanelsOverEngineTest.moc"
