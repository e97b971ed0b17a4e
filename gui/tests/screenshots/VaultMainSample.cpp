#include "VaultMainSample.h"

#include "VaultPagesSample.h"
#include "branding/BrandingSingleton.h"
#include "controller/OnlineBackupController.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "vault/VaultListFixtures.h"
#include "view/frame/QxWindow.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/LockvaneMainWindow.h"
#include "view/vault/PleaseWaitLockvane.h"
#include "view/vault/TutorialDialog.h"
#include "view/vault/VaultBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace screenshots {

namespace {

using namespace vaultlist;

const QStringList kFiles = {"Receipts",           "Scans",        "bank statement 2026-03.pdf",
                            "car insurance.pdf",  "passport.jpg", "recovery codes.txt",
                            "tax return 2025.pdf"};

void vaultProfile(bool local)
{
    vaultEditionLook();
    if (local) {
        qx::branding::BrandingSingleton::init("LOCKVANEBRELLONLOCAL",
                                              "/Applications/Morvane/MorvaneBackup.app");
        qApp->setStyleSheet(qx::branding::BrandingSingleton::getBranding()->getStyleSheet());
    }
    scriptDevice();
    QSharedPointer<qx::model::BackupProfileModel> vault(new qx::model::BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName(kVault);
    vault->getOptionModel()->setShowTutorial(false);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
}

qx::view::LockvaneMainWindow* mainWindow(const QStringList& files)
{
    auto* window = new qx::view::LockvaneMainWindow(false);
    // The drop box stands beside the window; not in the picture.
    window->vaultBox()->hide();
    readFolder(QString(), {kVault});
    readFolder(kVault, files);
    return window;
}

// An image, not a pixmap: it may exist before and after the application.
QImage s_menuShot;

void photographMenu(QMenu* menu)
{
    menu->popup(QPoint(360, 250));
    QTest::qWaitForWindowExposed(menu);
    QTest::qWait(300);
    const QRect area(0, 0, 950, 530);
    s_menuShot = QGuiApplication::primaryScreen()
                     ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                     .toImage();
    menu->close();
}

} // namespace

QWidget* vaultMain(VaultMain state)
{
    vaultProfile(state == VaultMain::Listed);
    qx::view::LockvaneMainWindow* window = mainWindow(state == VaultMain::Empty ? QStringList() : kFiles);
    if (state == VaultMain::Logged)
        emit qx::controller::OnlineBackupController::getInstance()->signal_switchOnlineState(
            true, qx::online::onlineError_t(0));
    return window;
}

QWidget* vaultReentryWindow()
{
    vaultProfile(false);
    qx::model::ModelLazyFactory::getLoginProfileModel()->passwordVerifier().set("Tr4vel!2024");
    qx::view::QxWindow* window = qx::view::LockvaneMainWindow::makeSleepLoginWindow(nullptr);
    window->setModal(false);
    return window;
}

QWidget* vaultTutorial()
{
    vaultEditionLook();
    auto* dialog = new qx::view::TutorialDialog(false);
    dialog->slot_localize();
    dialog->setModal(false);
    return dialog;
}

QWidget* vaultPleaseWaitStop()
{
    vaultEditionLook();
    auto* wait = new qx::view::PleaseWaitLockvane;
    wait->showPleaseWait(true, qx::view::PleaseWaitDrop);
    wait->hide();
    wait->setWindowModality(Qt::NonModal);
    return wait;
}

QWidget* vaultContextMenu()
{
    vaultProfile(false);
    std::unique_ptr<qx::view::LockvaneMainWindow> window(mainWindow(kFiles));
    window->move(0, 0);
    window->show();
    QTest::qWaitForWindowExposed(window.get());
    QTest::qWait(200);
    qx::view::LockvaneFileListWidget* list = window->fileList();
    QModelIndex file;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->index(i, 0).data().toString() == "passport.jpg")
            file = list->model()->index(i, 0);
    qx::view::LockvaneMainWindow::setMenuRunnerForTesting(&photographMenu);
    const QPoint at = list->visualRect(file).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    qx::view::LockvaneMainWindow::setMenuRunnerForTesting(nullptr);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(s_menuShot));
    picture->setFixedSize(950, 530);
    picture->setWindowFlags(Qt::FramelessWindowHint);
    return picture;
}

} // namespace screenshots
