#pragma once
// The shipped program with a vault open over the real engine, as the tests
// of the vault's main window use it: the edition main.cpp's product line
// picks, the vault in its data folder on the install folder, the window
// made by the vault's flow controller (ShippedVault). With the user's roads
// into it (dropOn, pasteInto) and the vault folder's contents as the engine
// holds them (vaultItems: name and size, "/" after a folder's name).

#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "controller/LockvaneController.h"
#include "controller/MainControllerLockvane.h"
#include "core/EngineText.h"
#include "core/ProfileSettings.h"
#include "engine/OverEngine.h"
#include "engine/VaultOverEngine.h"
#include "model/FileListModelLockvane.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/TreeItem.h"
#include "vault/VaultRows.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/LockvaneMainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <QDropEvent>
#include <QMap>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <memory>
#include <qxBackup.h>

namespace vaultshipped {

inline void dropOn(QWidget* target, const QList<QUrl>& urls, QPoint at = QPoint(-1, -1))
{
    QMimeData data;
    data.setUrls(urls);
    if (at.x() < 0)
        at = QPoint(target->width() / 2, target->height() - 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

inline void pasteInto(QWidget* list, const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
}

// "name=size" of each child of the vault folder ("name/" for a folder).
inline QStringList vaultItems(const QString& folderId)
{
    QDomDocument document;
    document.setContent(qx::core::fromEngine(qxBackup_GetChildren(folderId.toStdWString().c_str(), 0)));
    if (document.documentElement().firstChildElement("id").isNull())
        return {};
    QDomDocument items;
    items.setContent(qx::core::fromEngine(qxBackup_ReadItems(document.toString().toStdWString().c_str(), 0)));
    QStringList out;
    for (QDomElement item = items.documentElement().firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        const QString name = item.firstChildElement("name").text().trimmed();
        if (item.firstChildElement("leaf").text() == "true")
            out << name + "=" + item.firstChildElement("size").text().trimmed();
        else
            out << name + "/";
    }
    out.sort();
    return out;
}

struct ShippedVault {
    ShippedVault(const QString& install, const QString& name)
        : vault(qx::test::startShippedVault(install, name))
    {
        if (vault.isNull())
            return;
        qx::model::ModelLazyFactory::getLoginProfileModel()->passwordVerifier().set(qx::test::kVaultPassword);
        flow.reset(new qx::controller::LockvaneController);
        flow->openMainScreen();
        window = qobject_cast<qx::view::LockvaneMainWindow*>(flow->mainWindow());
        if (window.isNull())
            return;
        model = window->mainController()->getFileListModel();
        entered = qx::test::waitFor([&] { return model->getCurrentDirectory().size() == 1; });
        rootId = model->currentId();
    }
    ~ShippedVault()
    {
        flow.reset();
        qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
            QSharedPointer<qx::model::ProfileModel>());
        qx::core::ProfileSettings::resetForTesting();
        qx::test::stop();
    }
    bool ready() const
    {
        const QSharedPointer<qx::branding::IBranding> shipped =
            qx::branding::BrandingSingleton::getBranding();
        return entered && !shipped.isNull() && shipped->isLockvane() &&
               shipped->getBrandingName() == qx::test::kShippedProductLine;
    }
    qx::controller::MainControllerLockvane* controller() const { return window->mainController(); }
    qx::view::LockvaneFileListWidget* list() const { return window->fileList(); }
    // The list shows what the engine holds in the folder it shows.
    bool listShowsEngine() const
    {
        QStringList held;
        for (const QString& item : vaultItems(model->currentId()))
            held << (item.endsWith('/') ? item.chopped(1) : item.section('=', 0, 0));
        held.sort();
        return qx::test::waitFor([&] {
            QStringList listed = vaultlist::rowNames(*model);
            listed.sort();
            return listed == held;
        });
    }
    // Selects the rows of those names in the list.
    void select(const QStringList& names) const
    {
        list()->selectionModel()->clearSelection();
        for (const QString& name : names)
            list()->selectionModel()->select(vaultlist::rowNamed(*model, name),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString idOf(const QString& name) const
    {
        const QModelIndex row = vaultlist::rowNamed(*model, name);
        return row.isValid() ? static_cast<qx::model::TreeItem*>(row.internalPointer())->getId() : QString();
    }

    QSharedPointer<qx::model::BackupProfileModel> vault;
    std::unique_ptr<qx::controller::LockvaneController> flow;
    QPointer<qx::view::LockvaneMainWindow> window;
    QSharedPointer<qx::model::FileListModelLockvane> model;
    QString rootId;
    bool entered = false;
};

} // namespace vaultshipped
