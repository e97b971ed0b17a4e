// ctest-label: engine
// The about box's update check and the update download window over the real
// engine, whose update service is played by the engine's loopback HTTPS test
// service: a check that finds no update, then one that proposes a version
// whose archive downloads in the window to its result 1 (the install, the
// opener's step, is not run). And the drop box's manager entry as the engine
// finds the companion manager in this run's HOME.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "model/DownloadUpdateModel.h"
#include "support/ChildWidget.h"
#include "view/frame/QtWidgetFactory.h"
#include "view/login/AboutWidget.h"
#include "view/vault/VaultBox.h"

#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/ScopedMetaTag.h"
#include "update/UpdateTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qxBackup.h>

#include <atomic>
#include <memory>

using qx::core::AppActionController;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;

class InfoViewsOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void theAboutBoxChecksThenTheWindowDownloads();
    void theManagerEntryFollowsTheInstallation();

  private:
    QTemporaryDir m_data;
    std::unique_ptr<OnlineTestInstallation> m_installation;
    std::unique_ptr<HttpsTestService> m_service;
    std::unique_ptr<qx::test::ScopedMetaTag> m_host;
    std::atomic<bool> m_offerUpdate{false};
    std::string m_archive;
};

void InfoViewsOverEngineTest::initTestCase()
{
    m_installation.reset(new OnlineTestInstallation);
    m_service.reset(new HttpsTestService(m_installation->serverCertificate()));
    m_host.reset(new qx::test::ScopedMetaTag(
        L"UPDATE_SERVICE_HOST", QString("127.0.0.1:%1").arg(m_service->port()).toStdWString()));
    m_archive = qx::test::makeZip(qx::test::bundleEntries("MorvaneBackup"));
    const std::string archiveUrl = m_service->baseUrl() + "files/MorvaneBackup.zip";
    for (const char* path : {"/logiciel/update/v18/manager/", "/logiciel/update/v18/desktop/"})
        m_service->handle(path, [this, archiveUrl](const HttpRequest&) {
            return HttpResponse::ok("<response><update><urlUpdate>" + (m_offerUpdate ? archiveUrl : std::string()) +
                                    "</urlUpdate></update></response>");
        });
    m_service->handle("/files/MorvaneBackup.zip",
                      [this](const HttpRequest&) { return HttpResponse::ok(m_archive, "application/zip"); });

    // As the program's start-up: the edition's tags, set up, the receiver
    // of events, start.
    edition::makeTest();
    AppActionController::setMetaTag("BRANDING", "MORVANEONLINE");
    QVERIFY(m_data.isValid());
    QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    char* argv[] = {program.data(), nullptr};
    const std::wstring data = m_data.path().toStdWString();
    const QString setup =
        QString::fromWCharArray(qxAPP_Setup(data.c_str(), L"MorvaneBackup.app", 1, argv, L"MORVANEONLINE"));
    QVERIFY2(setup.contains("started=\"true\""), qPrintable(setup));
    AppActionController::attachToEngine();
    qxAPP_Start(data.c_str(), L"MORVANEONLINE", L"1", L"1.1.00000");
    qx::core::InstallPathSingleton::setInstallPath(m_data.path(), false);
}

void InfoViewsOverEngineTest::cleanupTestCase()
{
    AppActionController::detachFromEngine();
    qxAPP_TearDown();
    AppActionController::release();
    qx::core::InstallPathSingleton::resetForTesting();
    m_host.reset();
    m_service.reset();
    m_installation.reset();
}

void InfoViewsOverEngineTest::theAboutBoxChecksThenTheWindowDownloads()
{
    const QSharedPointer<AppActionController> app = AppActionController::getInstance();
    const QSharedPointer<qx::model::DownloadUpdateModel> model = app->getDownloadUpdateModel();
    QSignalSpy none(model.data(), &qx::model::DownloadUpdateModel::signal_noUpdateAvailable);
    QSignalSpy offered(model.data(), &qx::model::DownloadUpdateModel::signal_updateAvailableToDownload);

    qx::view::AboutWidget about("1.1.00000", true);
    about.show();
    QPushButton* update = qx::test::child<QPushButton>(about, "updateButton");
    QTest::mouseClick(update, Qt::LeftButton);
    QVERIFY(!update->isEnabled());
    QVERIFY(none.wait(30000) || !none.isEmpty());
    QCOMPARE(offered.count(), 0);
    QCOMPARE(m_service->requests().size(), std::size_t(1));
    const HttpRequest request = m_service->requests().front();
    QCOMPARE(QString::fromStdString(request.parameter("product")),
             QString::number(qx::branding::BrandingSingleton::getBranding()->getProductID()));

    // The owner gives the button back; the service now offers a version.
    about.setEnableUpdate(true);
    m_offerUpdate = true;
    QTest::mouseClick(update, Qt::LeftButton);
    QVERIFY(offered.wait(30000) || !offered.isEmpty());
    QCOMPARE(m_service->requests().size(), std::size_t(2));

    // As the flow controllers do: the window over the model, the download
    // into the temporary update folder, the window run until its result.
    std::unique_ptr<QDialog> window(qx::view::QtWidgetFactory::newDownloadDialog(
        model, AppActionController::translate("BCKP_UPDATE_DOWNLOADING"), nullptr));
    QSignalSpy progress(model.data(), &qx::model::DownloadUpdateModel::signal_downloadProgress);
    QSignalSpy done(model.data(), &qx::model::DownloadUpdateModel::signal_downloadDone);
    const QString folder = qx::core::InstallPathSingleton::getTemporaryUpdatePath();
    QVERIFY(!folder.isEmpty());
    QTimer::singleShot(0, window.get(), [app, folder] { app->startUpdateDownload(folder); });
    QTimer::singleShot(60000, window.get(), [&window] { window->done(99); });
    QCOMPARE(window->exec(), 1);
    QCOMPARE(done.count(), 1);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(m_service->requests().size(), std::size_t(3));
}

void InfoViewsOverEngineTest::theManagerEntryFollowsTheInstallation()
{
    // Where the engine looks for the manager of this branding, in this
    // run's HOME.
    const QString manager = QDir::homePath() + "/Applications/Morvane/Morvane_Backup_Manager.app";
    QDir(manager).removeRecursively();
    {
        qx::view::VaultBox box(false, true, true);
        QAction* entry = box.menu()->actions().at(7);
        QCOMPARE(entry->property("texttag").toString(), QString("QT_QJ_QJMANAGER_INSTALL_SPEACH"));
        QVERIFY(QDir().mkpath(manager));
        box.updateStateProfileManager();
        QCOMPARE(entry->property("texttag").toString(), QString("QT_QJ_QJMANAGER_UNINSTALL_SPEACH"));
        QCOMPARE(entry->text(), AppActionController::translate("QT_QJ_QJMANAGER_UNINSTALL_SPEACH"));
    }
    qx::view::VaultBox installed(false, true, true);
    QCOMPARE(installed.menu()->actions().at(7)->property("texttag").toString(),
             QString("QT_QJ_QJMANAGER_UNINSTALL_SPEACH"));
    QDir(manager).removeRecursively();
}

QX_TEST_CLASS(InfoViewsOverEngineTest)
#include "InfoViewsOverEngineTest.moc"
