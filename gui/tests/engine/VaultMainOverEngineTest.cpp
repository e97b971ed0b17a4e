// ctest-label: engine
// The vault main window over the real libqxBackup, made by the vault's flow
// controller through the real window factory once a vault was created and
// opened in this run's fresh HOME: files dropped on the window's list and
// on the drop box reach the vault (the box shows its success mark), the
// box's close button hides the vault and the password shows it again,
// "alwaysOnTop" is kept in "vaultConfig.ini" for the next window, and the
// tutorial's "show" flag is kept in the vault's profile. An online restore
// from the window, logged in against the loopback services, opens the
// progress window and brings the stored file back.
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "controller/FlowDialogs.h"
#include "controller/LockvaneController.h"
#include "controller/MainControllerLockvane.h"
#include "controller/OnlineBackupController.h"
#include "core/EngineText.h"
#include "core/ProfileSettings.h"
#include "engine/OnlineServices.h"
#include "engine/VaultOverEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/FileListModelLockvane.h"
#include "model/RestoreModel.h"
#include "support/ChildWidget.h"
#include "support/FolderTreeFixtures.h"
#include "vault/StoredSetting.h"
#include "vault/VaultRows.h"
#include "view/frame/QxWindow.h"
#include "view/online/SlaDialog.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/LockvaneMainWindow.h"
#include "view/tray/SyncLogDialog.h"
#include "view/vault/TutorialDialog.h"
#include "view/vault/VaultBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDomDocument>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using qx::test::child;
using qx::test::waitFor;
using qx::view::LockvaneMainWindow;

namespace {

void drop(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(target->width() / 2, target->height() - 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

// The "alwaysOnTop" line of the settings file, written out first.
QString storedOnTop()
{
    qx::core::ProfileSettings::resetForTesting();
    return vaulttest::storedSetting(qx::core::ProfileSettings::fileName(), "alwaysOnTop");
}

} // namespace

class VaultMainOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup();
    void theVaultEditionEndToEnd();
    void acceptedTermsGiveOneReloginWithTheirCountry();
    void anOnlineRestoreOpensTheProgressWindow();
};

void VaultMainOverEngineTest::cleanup()
{
    qx::core::ProfileSettings::resetForTesting();
    qx::test::stop();
}

void VaultMainOverEngineTest::theVaultEditionEndToEnd()
{
    const QString home = QDir::homePath();
    const QSharedPointer<qx::model::BackupProfileModel> vault =
        qx::test::startWithVault(home + "/vaultmain", "My Vault");
    QVERIFY(!vault.isNull());
    // The vault edition's settings file.
    qSharedPointerDynamicCast<edition::TestEdition>(qx::branding::BrandingSingleton::getBranding())->vault =
        true;
    qx::core::ProfileSettings::resetForTesting();
    qx::model::ModelLazyFactory::getLoginProfileModel()->passwordVerifier().set(qx::test::kVaultPassword);
    QVERIFY(qx::test::writeFile(home + "/papers/letter.txt", "dear Anna"));
    QVERIFY(qx::test::writeFile(home + "/papers/photo.jpg", "jpeg"));

    std::unique_ptr<qx::controller::LockvaneController> flow(new qx::controller::LockvaneController);
    flow->openMainScreen();
    QPointer<LockvaneMainWindow> window = qobject_cast<LockvaneMainWindow*>(flow->mainWindow());
    QVERIFY(!window.isNull());
    QVERIFY(window->isVisible() && window->vaultBox()->isVisible());
    QCoreApplication::processEvents();
    const QSharedPointer<qx::model::FileListModelLockvane> model =
        window->mainController()->getFileListModel();
    QVERIFY(waitFor([&] { return model->getCurrentDirectory().size() == 1; }));

    // A drop on the list, then one on the drop box.
    drop(window->fileList()->viewport(), {QUrl::fromLocalFile(home + "/papers/letter.txt")});
    QVERIFY(waitFor([&] { return vaultlist::rowNames(*model) == QStringList({"letter.txt"}); }));
    qx::view::VaultBox* box = window->vaultBox();
    drop(box, {QUrl::fromLocalFile(home + "/papers/photo.jpg")});
    QVERIFY(waitFor([&] { return child<QFrame>(*box, "successFrame")->isVisible(); }));
    QVERIFY(waitFor([&] { return vaultlist::rowNames(*model) == QStringList({"letter.txt", "photo.jpg"}); }));

    // Hidden by the box's close button, shown again with the password.
    emit box->signal_actionClosed();
    QVERIFY(!window->isVisible() && !box->isVisible());
    QTimer::singleShot(0, window.data(), [&] {
        qx::view::QxWindow* asking = window->sleepLoginWindow();
        QLineEdit* field = child<QLineEdit>(*asking, "passwordLineEdit");
        QTest::keyClicks(field, qx::test::kVaultPassword);
        QTest::keyClick(field, Qt::Key_Return);
    });
    QTimer::singleShot(10000, window.data(), [&] { window->sleepLoginWindow()->reject(); });
    emit box->signal_actionClosed();
    QVERIFY(window->isVisible() && box->isVisible());

    // On top, kept for the next window.
    emit box->signal_actionDisplayTop(true);
    QCOMPARE(storedOnTop(), QString("true"));
    QVERIFY(qx::core::ProfileSettings::fileName().endsWith("/vaultConfig.ini"));

    // The tutorial's flag, saved in the profile at the toggle and read back.
    emit box->signal_actionOpenTutorial();
    QCheckBox* notShow = child<QCheckBox>(*window->tutorialDialog(), "notShowCheckBox");
    const bool shown = vault->getOptionModel()->getShowTutorial();
    notShow->setChecked(shown);
    qx::model::BackupProfileModel reread;
    QVERIFY(qx::core::BackupActionController::getInstance()->readProfile("My Vault", reread, true));
    QCOMPARE(reread.getOptionModel()->getShowTutorial(), !shown);

    flow.reset();
    QVERIFY(window.isNull());
    LockvaneMainWindow second(false);
    QVERIFY(second.isAlwaysOnTop());
    QVERIFY(second.vaultBox()->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(second.isTutorialShown(), !shown);
}

// The logins the account service received, "country" of each ("" without).
QStringList logins(const qx::test::HttpsTestService& service)
{
    QStringList countries;
    for (const qx::test::HttpRequest& request : service.requests())
        if (request.path == qx::test::AccountServiceFake::kPath && request.parameter("method") == "login")
            countries << QString::fromStdString(request.parameter("country"));
    return countries;
}

void VaultMainOverEngineTest::acceptedTermsGiveOneReloginWithTheirCountry()
{
    using qx::controller::OnlineBackupController;
    const char password[] = "Corr3ct-Horse";
    qx::test::OnlineServices services("bob@example.com", password, "S2");
    qx::test::useOnlineEdition()->online = true;
    const QSharedPointer<qx::core::BackupActionController> c =
        qx::core::BackupActionController::getInstance();
    QVERIFY(!c.isNull());
    const QSharedPointer<OnlineBackupController> online = OnlineBackupController::getInstance();
    online->resetForTesting();
    QVERIFY(qx::test::startEngine(*c));
    // The real terms dialog, as the program registers it.
    qx::controller::FlowDialogs::setTermsDialogMaker(&qx::view::SlaDialog::makeForController);
    QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    QCOMPARE(qx::core::fromEngine(qxBackup_CreateProfile(L"online", L"", nullptr)), QString("SUCCESS"));
    QSignalSpy loaded(c.data(), &qx::core::BackupActionController::signal_loggedIn);
    QVERIFY(c->setCurrentProfile("online", ""));
    QVERIFY(loaded.wait(20000) || !loaded.isEmpty());

    {
        LockvaneMainWindow window(false);
        emit window.vaultBox()->signal_actionOpenTutorial();
        QVERIFY(window.tutorialDialog()->isVisible());
        QSignalSpy accepted(online.data(), &OnlineBackupController::signal_slaAccepted);
        QSignalSpy state(online.data(), &OnlineBackupController::signal_switchOnlineState);
        // The first login waits for the terms; the real terms dialog accepted.
        services.accounts->answerNext(qx::test::HttpResponse::withStatus(
            200, "<error><code>WAITING_FOR_SLA</code></error>", "text/xml"));
        // The user picks the last country, ticks the box and presses OK.
        bool termsShown = false;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<qx::view::SlaDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            termsShown = true;
            auto* countries = child<QComboBox>(*dialog, "comboBox");
            countries->setCurrentIndex(countries->count() - 1);
            child<QCheckBox>(*dialog, "acceptCheckbox")->setChecked(true);
            child<QPushButton>(*dialog, "okButton")->click();
        });
        answering.start(50);
        online->loginFromGui(true);
        c->onlineLogin("bob@example.com", password, QString());
        QTRY_VERIFY_WITH_TIMEOUT(accepted.count() == 1, 30000);
        answering.stop();
        QVERIFY(termsShown);
        // The terms closed the tutorial; the relogin carries the country.
        QVERIFY(!window.tutorialDialog()->isVisible());
        const QString country = accepted.at(0).at(0).toString();
        QVERIFY(!country.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(logins(*services.service).size() == 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty() && state.last().at(0).toBool(), 30000);
        online->loginFromGui(false);
        QCOMPARE(logins(*services.service), QStringList({QString(), country}));
        QCOMPARE(accepted.count(), 1);
    }
    // The engine goes before the services it talks to.
    QSharedPointer<qx::core::BackupActionController> ending = c;
    qx::test::endEngine(ending);
    qx::controller::FlowDialogs::setTermsDialogMaker(nullptr);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::ProfileModel>());
    online->resetForTesting();
}

// The ids of a folder's children, as the engine lists them.
QStringList childIds(const QString& parent)
{
    QDomDocument document;
    document.setContent(qx::core::fromEngine(qxBackup_GetChildren(parent.toStdWString().c_str(), 0)));
    QStringList ids;
    for (QDomElement id = document.documentElement().firstChildElement("id"); !id.isNull();
         id = id.nextSiblingElement("id"))
        ids << id.text().trimmed();
    return ids;
}

void VaultMainOverEngineTest::anOnlineRestoreOpensTheProgressWindow()
{
    using qx::controller::OnlineBackupController;
    const char password[] = "Corr3ct-Horse";
    qx::test::OnlineServices services("bob@example.com", password, "S2");
    services.accounts->setPartnerParameter("BACKUP_RESOURCE", "Backup");
    services.storage->addFile(services.resource, "letter.txt", "dear Anna");
    qx::test::useOnlineEdition()->online = true;
    const QString restored = QDir::homePath() + "/restored online";
    QVERIFY(QDir().mkpath(restored));
    QSharedPointer<qx::core::BackupActionController> c = qx::core::BackupActionController::getInstance();
    QVERIFY(!c.isNull());
    const QSharedPointer<OnlineBackupController> online = OnlineBackupController::getInstance();
    online->resetForTesting();
    QVERIFY(qx::test::startEngine(*c));
    // A profile of its own: the one of the terms test is in the same tree.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::BackupProfileModel>(new qx::model::BackupProfileModel));
    QCOMPARE(qx::core::fromEngine(qxBackup_CreateProfile(L"restoring", L"", nullptr)), QString("SUCCESS"));
    QSignalSpy loaded(c.data(), &qx::core::BackupActionController::signal_loggedIn);
    QVERIFY(c->setCurrentProfile("restoring", ""));
    QVERIFY(loaded.wait(20000) || !loaded.isEmpty());
    online->loginFromGui(true);
    c->onlineLogin("bob@example.com", password, QString());
    QTRY_VERIFY_WITH_TIMEOUT(online->getIsLogged(), 30000);
    online->loginFromGui(false);

    {
        LockvaneMainWindow window(false);
        // What the restore dialog hands over: the online root's items
        // checked, a folder of the user's as the destination.
        c->refreshOnlineDao();
        const QString root = c->getRootId(QString(), qx::model::ETREE_ONLINE);
        QVERIFY(!root.isEmpty());
        const QStringList items = childIds(root);
        QVERIFY2(!items.isEmpty(), qPrintable(root));
        const QSharedPointer<qx::model::BackupOptionsModel> options =
            qx::test::optionsWithTargets(qx::model::ONLINE, items);
        QSharedPointer<qx::model::RestoreModel> restore(new qx::model::RestoreModel);
        restore->setPath(restored);

        QVERIFY(window.logWindow() == nullptr);
        window.doRestore(restore, root, options);
        qx::view::SyncLogDialog* progress = window.logWindow();
        QVERIFY2(progress != nullptr, qPrintable(restore->getTargets()));
        QVERIFY(progress->isVisible());
        QVERIFY(progress->parentWidget() == &window);
        // The restore fetched the file from the storage service.
        const auto back = [&] {
            for (const QString& file : qx::test::filesBelow(restored))
                if (file.endsWith("letter.txt"))
                    return qx::test::readFile(restored + "/" + file) == "dear Anna";
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(back(), 60000);
        online->logout();
    }
    // The engine goes before the services it talks to.
    qx::test::endEngine(c);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::ProfileModel>());
    online->resetForTesting();
}

QX_TEST_CLASS(VaultMainOverEngineTest)
#include "VaultMainOverEngineTest.moc"
