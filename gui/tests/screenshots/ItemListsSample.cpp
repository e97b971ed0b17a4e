/*
 * Fills a folder tree and a file list by playing the engine's side of the conversation. Small
 * builders write items as XML, sampleRead wraps them into the begin, info and end events of one
 * parent, and handOver pushes that text into the fake engine and runs the poller's slot once.
 * Answers to direct engine calls are registered before the views that may need them are made.
 * After that the order is that of a user at work: a level is opened first, then its items are
 * delivered.
 */
#include "ItemListsSample.h"

#include "FakeEngine.h"
#include "core/BackupActionController.h"
#include "model/BackupOptionsModel.h"
#include "model/FileListModel.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "view/frame/TreeViewWidget.h"

#include <QDomDocument>
#include <QHeaderView>
#include <QTreeView>

namespace screenshots {

namespace {

// Takes a path without a final slash, since the name is the part after the last one:
// "/home/anna/Music" gives the name Music and the id "LHOSTPFS:/home/anna/Music/". Nothing is
// escaped, so a path must not hold markup characters.
QString sampleFolder(const QString& path, bool hasChildren = true)
{
    return QString("<item><id>LHOSTPFS:%1/</id><name>%2</name><leaf>false</leaf><uri>%1</uri>"
                   "<hasChildren>%3</hasChildren></item>")
        .arg(path, path.section('/', -1), hasChildren ? "true" : "false");
}

// The versions argument sets how many version ids are listed: 2 gives ids ending in /v0 and /v1,
// and 0 leaves the versions element empty.
QString sampleFile(const QString& folder, const QString& name, const char* size, const char* date, int versions = 0)
{
    QString ids;
    for (int v = 0; v < versions; ++v)
        ids += QString("<id>SPFS:%1/%2/v%3</id>").arg(folder, name).arg(v);
    // The id ends in a slash and the uri does not, for files as well.
    return QString("<item><id>SPFS:%1/%2/</id><name>%2</name><leaf>true</leaf><uri>%1/%2</uri><size>%3</size>"
                   "<lastModification>%4</lastModification><versions>%5</versions></item>")
        .arg(folder, name, QLatin1String(size), QLatin1String(date), ids);
}

// All three events carry the same parentId, which must equal the id of the opened item, final
// slash included. The top level of the tree uses "LHOSTPFS:" alone.
QString sampleRead(const QString& parent, const QString& items)
{
    return QString("<event type=\"read_item_begin\" parentId=\"%1\"/>"
                   "<event type=\"read_item_info\" parentId=\"%1\"><items>%2</items></event>"
                   "<event type=\"read_item_end\" parentId=\"%1\"/>")
        .arg(parent, items);
}

// Calls the poller's timer slot directly, so an event does not have to wait for a timer to fire.
void handOver(const QString& events)
{
    qx::fake::pushEvent(events.toStdWString());
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
}

} // namespace

QWidget* folderTreeSample()
{
    // The engine's inclusion states: Documents and its Letters backed up,
    // Pictures in part, the rest not.
    qx::fake::setAnswer("qxBackup_GetUriInclusionState", [](const qx::fake::Call& call) {
        // The second argument of the call holds the request: a root whose children each carry one
        // uri as text. The answer has one entry for each, in the same order.
        QDomDocument request;
        request.setContent(QString::fromStdWString(call.args.at(1)));
        QString answer = "<uris>";
        const QDomNodeList uris = request.documentElement().childNodes();
        for (int i = 0; i < uris.count(); ++i) {
            const QString uri = uris.at(i).toElement().text();
            // Letters, below Documents, gives included only. Pictures gives both flags, /home/anna
            // only the partial one, and Music neither.
            const bool included = uri.startsWith("/home/anna/Documents") || uri == "/home/anna/Pictures";
            const bool partial = uri == "/home/anna/Pictures" || uri == "/home/anna";
            answer += QString("<uri included=\"%1\" hasChildrenIncluded=\"%2\" hasChildrenExcluded=\"false\">%3</uri>")
                          .arg(included ? "true" : "false", partial ? "true" : "false", uri);
        }
        return qx::fake::Answer((answer + "</uris>").toStdWString());
    });
    const QSharedPointer<qx::model::BackupOptionsModel> options(new qx::model::BackupOptionsModel);
    const QSharedPointer<qx::model::OptionFolderTreeModelBackup> tree(new qx::model::OptionFolderTreeModelBackup(
        qx::model::ETREE_LOCALHOST, options, QStringLiteral("Folders"), true, false));
    auto* view = new qx::view::TreeViewWidget(tree);
    tree->setParentWidget(view);
    tree->InitAllFolderDisplay(false);
    // /home/anna comes first, which is why index(0, 0) is the item opened next. /media/KEY is
    // marked as having no children.
    handOver(sampleRead("LHOSTPFS:", sampleFolder("/home/anna") + sampleFolder("/media/KEY", false)));
    view->expand(tree->index(0, 0));
    handOver(sampleRead("LHOSTPFS:/home/anna/", sampleFolder("/home/anna/Documents") +
                                                    sampleFolder("/home/anna/Music") +
                                                    sampleFolder("/home/anna/Pictures") +
                                                    sampleFolder("/home/anna/Videos", false)));
    // Found by position: Documents is row 0 and Music row 1 below /home/anna. A folder added ahead
    // of them shifts these indexes.
    const QModelIndex documents = tree->index(0, 0, tree->index(0, 0));
    view->expand(documents);
    handOver(sampleRead("LHOSTPFS:/home/anna/Documents/",
                        sampleFolder("/home/anna/Documents/Letters", false) +
                            sampleFolder("/home/anna/Documents/Accounts", false)));
    // Music is opened and still waits for its folders.
    view->expand(tree->index(1, 0, tree->index(0, 0)));
    view->resize(360, 300);
    return view;
}

QWidget* fileListSample()
{
    const QString folder = "/home/anna/Documents";
    // Two older states of the same file, with their own sizes and dates. They match the count of 2
    // versions given to its current entry below.
    qx::fake::setAnswer("qxBackup_ReadItems",
                        qx::fake::Answer(("<items>" + sampleFile(folder, "accounts 2026.ods", "48213", "20260312T091500") +
                                          sampleFile(folder, "accounts 2026.ods", "47120", "20260301T180200") + "</items>")
                                             .toStdWString()));
    auto* view = new QTreeView;
    // The view is the model's parent, so the model is deleted with the view the caller receives.
    auto* model = new qx::model::FileListModel(qx::model::ETREE_DEVICE, view);
    view->setModel(model);
    // Requests the same id that the next event names as its parent.
    model->getFileList("SPFS:" + folder + "/");
    handOver(sampleRead("SPFS:" + folder + "/",
                        sampleFile(folder, "accounts 2026.ods", "49880", "20260320T102000", 2) +
                            sampleFolder("/home/anna/Documents/Letters") +
                            sampleFile(folder, "holiday.jpg", "2310554", "20250814T163000") +
                            sampleFolder("/home/anna/Documents/Recipes") +
                            sampleFile(folder, "notes.txt", "812", "20260102T080000")));
    // Row 2 is the spreadsheet when the two folders stand ahead of the files. It is the one item
    // with versions, so the one worth opening.
    view->expand(model->index(2, 0));
    // Every name, date and size whole, with a margin after each column.
    view->header()->setStretchLastSection(false);
    // Widths are measured after the items are in and the row is open, so that the rows below it
    // count too.
    for (int column = 0; column < model->columnCount(); ++column) {
        view->resizeColumnToContents(column);
        view->setColumnWidth(column, view->columnWidth(column) + 16);
    }
    // The frame is added on both sides: columns of 500 pixels in all with a frame of 1 give a
    // width of 502.
    view->resize(view->header()->length() + 2 * view->frameWidth(), 240);
    return view;
}

} // namespace screenshots
