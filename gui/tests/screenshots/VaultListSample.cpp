/*
 * Assembles a plain window with a path bar above a file list, over a scripted device. The two are
 * fed separately: the path bar gets the ids of six nested folders, while the list shows the
 * content read for the vault's own folder. Branding, language and device are set up before any
 * widget, and the folders are read once the list exists.
 */
#include "VaultListSample.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "vault/VaultListFixtures.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/PathFinder.h"

#include <QApplication>
#include <QHeaderView>
#include <QVBoxLayout>

namespace screenshots {

QWidget* vaultFileListElided()
{
    using namespace vaultlist;
    qx::branding::BrandingSingleton::init("LOCKVANEBRELLON", "/Applications/Morvane/MorvaneBackup.app");
    qApp->setStyleSheet(qx::branding::BrandingSingleton::getBranding()->getStyleSheet());
    qx::core::AppActionController::getInstance()->setLanguage("EN");
    scriptDevice();

    const QStringList folders = {kVault,    "Travel papers", "2024", "Summer in Italy", "Hotels and tickets",
                                 "Receipts"};
    QString path;
    QStringList ids;
    for (const QString& folder : folders) {
        // Each turn adds one level, so the third id is made from the vault's name followed by
        // "/Travel papers/2024", not from "2024" alone. The ids run from the outermost folder
        // inwards.
        path = path.isEmpty() ? folder : path + "/" + folder;
        ids << idOf(path);
    }
    auto* window = new QWidget;
    window->setObjectName("mainFrame");
    window->resize(600, 360);
    auto* layout = new QVBoxLayout(window);
    auto* container = new QWidget(window);
    container->setObjectName("pathFinderContainer");
    container->resize(580, 30);
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(new qx::view::widget::PathFinder(ids, container));
    layout->addWidget(container);

    QSharedPointer<qx::model::FileListModelLockvane> model(new qx::model::FileListModelLockvane(kVault));
    auto* list = new qx::view::LockvaneFileListWidget(model, window);
    layout->addWidget(list);
    readFolder(QString(), {kVault});
    readFolder(kVault, {"Florence", "Rome", "hotel-florence.pdf", "train-naples.pdf", "museum-pass.jpg",
                        "car-rental.pdf", "ferry-capri.png"});
    list->header()->setMinimumSectionSize(60);
    // The two columns take 215 + 252 = 467 of the window's 600 pixels.
    list->header()->resizeSection(0, 215);
    list->header()->resizeSection(1, 252);
    return window;
}

} // namespace screenshots
