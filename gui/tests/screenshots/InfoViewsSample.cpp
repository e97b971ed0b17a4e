/*
 * Brings each view into a fixed state, ready to be photographed. The builders apply the vault
 * edition's look, directly or through vaultBox, then create the view, feed it constant data and
 * hand it back. The drop box is different: it is shown here, at a fixed place on the screen, and
 * the region functions tell which part of the screen to take. vaultBoxMenu has to run before
 * vaultBoxMenuRegion, because it stores the rectangle the other returns. Several builders run the
 * event loop while they wait, so a QApplication must exist.
 */
#include "InfoViewsSample.h"
#include "VaultPagesSample.h"

#include "core/AppActionController.h"
#include "model/DownloadUpdateModel.h"
#include "view/login/AboutWidget.h"
#include "view/login/DownloadProgressDialog.h"
#include "view/login/MarketingCampaign.h"
#include "view/vault/CustomFileDialog.h"
#include "view/vault/VaultBox.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QRect>
#include <QTest>
#include <QUrl>
#include <QtWebKitWidgets/QWebView>

#include <memory>

namespace screenshots {

namespace {

// Where the drop box stands in its pictures, and the part of the screen
// its menu line shows.
const QRect kBoxPlace(100, 100, 205, 205);
// Empty until vaultBoxMenu has measured the open menu.
QRect menuRegion;

// The caller owns the result. Drag and drop events only point to it.
QMimeData* twoFiles()
{
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile("/home/anna/Letters/letter to Anna.odt"),
                   QUrl::fromLocalFile("/home/anna/Photos")});
    return data;
}

} // namespace

QWidget* aboutBox()
{
    vaultEditionLook();
    auto* about = new qx::view::AboutWidget(QStringLiteral("1.1.19755"), true);
    about->resizeMe();
    return about;
}

QWidget* downloadWindow(bool failed)
{
    vaultEditionLook();
    // A model of its own: the window shows what it reports.
    static QSharedPointer<qx::model::DownloadUpdateModel> model(new qx::model::DownloadUpdateModel);
    // The window comes before any report of the model, as a signal reaches only receivers already
    // connected when it is emitted.
    auto* window = new qx::view::DownloadProgressDialog(model);
    window->setProgressMessage(qx::core::AppActionController::translate(QStringLiteral("BCKP_UPDATE_DOWNLOADING")));
    // The percentage is handed in, not worked out here: 21317198 of 50331648 bytes is 42.35
    // percent, given as 42. Keep the three in step when changing one.
    model->setNewProgression(48UL * 1024 * 1024, 20UL * 1024 * 1024 + 345678, 42, 1250, 23);
    // The error follows a progress report, so the window shows a download that broke off partway.
    if (failed)
        model->sendSignalDownloadError(QStringLiteral("connection reset by peer"));
    return window;
}

QWidget* campaignPage()
{
    vaultEditionLook();
    auto* page = new qx::view::MarketingCampaign;
    page->setTitle(qx::core::AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    // The page as a campaign serves it (no server here: its text given).
    page->findChild<QWebView*>(QStringLiteral("webFrame"))
        ->setHtml(QStringLiteral(
            "<html><body style='margin:0;font-family:DejaVu Sans,sans-serif;color:#1f3b57'>"
            "<div style='background:#2a73af;color:white;padding:18px 22px'>"
            "<div style='font-size:22px;font-weight:bold'>Spring offer</div>"
            "<div style='font-size:14px;margin-top:4px'>50 GB of online storage for your vault</div></div>"
            "<div style='padding:16px 22px;font-size:13px;line-height:1.5'>"
            "Keep a copy of your vault safe online: enciphered on this computer before it leaves, "
            "reachable from any computer with your password.<br><br>"
            "<a href='https://www.orbeli.example/offer' style='display:inline-block;background:#60aee3;"
            "color:white;padding:8px 16px;border-radius:4px;text-decoration:none;font-weight:bold'>"
            "See the offer</a></div></body></html>"),
                  QUrl(QStringLiteral("https://www.orbeli.example/")));
    // Both look-ups rely on the page having a QWebView child named webFrame.
    page->findChild<QWebView*>(QStringLiteral("webFrame"))->repaint();
    // Keeps events running for 300 ms, so that loading and painting left to the event loop are
    // done before the picture. A plain sleep would block them.
    QTest::qWait(300);
    return page;
}

QWidget* vaultBox(DropBoxState state)
{
    vaultEditionLook();
    // The holder is returned without being shown. It is the box's parent, so deleting it also
    // deletes the box, and vaultBoxMenu finds the box through it.
    auto* holder = new QWidget;
    auto* box = new qx::view::VaultBox(false, true, true, holder);
    box->setWindowFlags(qx::view::VaultBox::windowFlagsFor(false));
    // Only the corner is applied to the box. The 205 by 205 size in kBoxPlace is the area to
    // photograph and has to be adapted if the box changes size.
    box->move(kBoxPlace.topLeft());
    // Must come after setWindowFlags, which hides the widget.
    box->show();
    // A box that does not appear in time gives a warning only, and the states below are still
    // applied.
    if (!QTest::qWaitForWindowExposed(box))
        qWarning("the drop box was never shown");
    std::unique_ptr<QMimeData> data(twoFiles());
    // A drop is always preceded by its enter event, as in a real drag, so Drop passes through both
    // blocks. Position (100, 100) is near the middle of the box.
    if (state == DropBoxState::DragEnter || state == DropBoxState::Drop) {
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    }
    if (state == DropBoxState::Drop) {
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the event may live on the stack and data is
        // still valid.
        QApplication::sendEvent(box, &drop);
    }
    // Success skips the drag events and reports a completed drop directly.
    if (state == DropBoxState::Success) {
        // The pointer over the box shows its close button too.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(box, &enter);
        box->slot_dropCompleted(true);
    }
    return holder;
}

QRect vaultBoxRegion()
{
    return kBoxPlace;
}

QWidget* vaultBoxMenu()
{
    QWidget* holder = vaultBox(DropBoxState::Normal);
    auto* box = holder->findChild<qx::view::VaultBox*>();
    box->displayMenu();
    if (!QTest::qWaitForWindowExposed(box->menu()))
        qWarning("the drop box's menu was never shown");
    // The menu's place is known only once it is shown. A menu of 150 by 200 at (305, 100) would
    // give a region at (90, 90) of 375 by 225: both rectangles joined, plus 10 pixels on each
    // side.
    menuRegion = kBoxPlace.united(box->menu()->geometry()).adjusted(-10, -10, 10, 10);
    return holder;
}

QRect vaultBoxMenuRegion()
{
    return menuRegion;
}

QWidget* fileChooser()
{
    vaultEditionLook();
    // A home folder of documents, two of them chosen.
    const QString home = QDir::temp().filePath(QStringLiteral("chooser/anna"));
    // mkpath also succeeds on a folder that exists, so the sample can be built repeatedly.
    for (const char* folder : {"Letters", "Photos", "Music", "Taxes 2026"})
        QDir(home).mkpath(QString::fromLatin1(folder));
    // With the four folders these files make the 8 rows the wait below counts. Change that number
    // along with either list.
    for (const char* file : {"accounts 2026.ods", "letter to Anna.odt", "passport scan.pdf", "recipes.txt"}) {
        QFile out(QDir(home).filePath(QString::fromLatin1(file)));
        if (out.open(QIODevice::WriteOnly))
            out.write("sample");
    }
    using qx::core::AppActionController;
    auto* dialog = new qx::view::widget::CustomFileDialog(nullptr, QString(), home, QString());
    dialog->setWindowTitle(AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    dialog->translateButton(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_ADD")),
                            AppActionController::translate(QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL")));
    dialog->resize(860, 460);
    QListView* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    // Looks an entry up by its displayed name among the rows under the list's root index. Without
    // a match it returns false and leaves the selection alone.
    const auto select = [list](const QString& name) {
        QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.data().toString() == name) {
                // Select adds to what is chosen already, so the second call keeps the first entry.
                list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                return true;
            }
        }
        return false;
    };
    // The entries arrive from Qt's file system thread; bounded.
    for (int wait = 0; wait < 50 && list->model()->rowCount(list->rootIndex()) < 8; ++wait)
        QTest::qWait(100);
    // Comes after the wait, which lasts at most 50 times 100 ms: an entry that has not arrived
    // cannot be found.
    select(QStringLiteral("Photos"));
    select(QStringLiteral("letter to Anna.odt"));
    return dialog;
}

} // namespace screenshots
