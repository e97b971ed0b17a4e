// ctest-label: engine
// The vault main window over the real libqxBackup, made by the vault's flow
// controller through the real window factory once a vault was created and
// opened in this run's fresh HOME: files dropped on the window's list and
// on the drop box reach the vault (the box shows its success mark), the
// box's close button hides the vault and the password shows it again,
// "alwaysOnTop" is kept in "vaultConfig.ini" for the next window, and the
// tutorial's "show" flag is kept in the vault's profile.
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "controller/LockvaneController.h"
#include "controller/MainControllerLockvane.h"
#include "core/ProfileSettings.h"
#include "engine/VaultOverEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/FileListModelLockvane.h"
#include "support/ChildWidget.h"
#include "vault/StoredSetting.h"
#include "vault/VaultRows.h"
#include "view/frame/QxWindow.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/LockvaneMainWindow.h"
#include "view/vault/TutorialDialog.h"
#include "view/vault/VaultBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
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

QX_TEST_CLASS(VaultMainOverEngineTest)
#include "VaultMainOverEngineTest.moc"
