// The backup source folder tree (OptionFolderTreeModelBackup) asking the
// engine again for the check state of every loaded row after a click
// (refreshFolder: one inclusion request per row, children before parents)
// against one inclusion request holding every loaded row (what the tree asks
// when a read's rows arrive), over the fake engine, a QTreeView attached
// (offscreen) and given the event loop after each side. The rows are loaded
// once under one opened folder, read in events of 20; the rule holds 20
// targets. The fake answers every URI of a request (checked); its call log is
// emptied outside the timings. Rounds alternate.
//
//   ratio refresh (N rows): refreshFolder / one request = ...
//
// for N = 2000 and 10000 (QX_BENCH_FOLDER_REFRESH_ROWS, comma-separated);
// QX_BENCH_FOLDER_REFRESH_ROUNDS (5) rounds of each. The per-row time of
// refreshFolder is printed too: it should stay flat as N grows.
//
// Then a click on a folder's check box in the settings panel
// (AdvancedSettingsWidget, its tree shown) with 31 and with 1,000 folders
// loaded (QX_BENCH_FOLDER_CLICK_FOLDERS) over three levels (the top, one
// opened folder, one opened folder inside it), the first level read when
// the panel opens and the others as the view opens them, every read's
// events fetched by the program's poller: the engine calls of the click by
// kind and its time, against the per-row refresh (one inclusion request per
// loaded row, children before parents, placeholders too, which a click
// made twice before, each row told to the view) on the same tree; rounds
// alternate. Goal: one include or exclude call and one inclusion call per
// level of folders.
//
//   click (31 folders, 3 levels): 1 include/exclude, 3 inclusion, ... other calls, ... ms; per-row
//   refresh ... inclusion calls, ... ms; ratio click / per-row refresh = ...

#include "BenchGui.h"
#include "BenchPeer.h"

#include "FakeEngine.h"
#include "core/BackupActionController.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "view/frame/TreeViewWidget.h"
#include "view/settings/AdvancedSettingsWidget.h"

#include <QApplication>
#include <QDomDocument>
#include <QStringList>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using qx::model::OptionFolderTreeModelBackup;
using qx::model::TreeItem;

namespace {

const int kPerEvent = 20;
const QString kData = QStringLiteral("/data");

QString folderItem(const QString& path, bool hasChildren)
{
    return QStringLiteral("<item><id>LHOSTPFS:%1/</id><name>%2</name><leaf>false</leaf><uri>%1</uri>"
                          "<isIncluded>0</isIncluded><hasChildren>%3</hasChildren></item>")
        .arg(path, path.section(QLatin1Char('/'), -1), hasChildren ? "true" : "false");
}

QDomDocument readEvent(const char* type, const QString& parent, const QString& items = QString())
{
    QDomDocument document;
    document.setContent(
        QStringLiteral("<event type=\"%1\" parentId=\"%2\">%3</event>")
            .arg(QLatin1String(type), parent, items.isNull() ? QString() : "<items>" + items + "</items>"));
    return document;
}

// The engine's answer: every URI of the request checked.
qx::fake::Answer inclusionAnswer(const qx::fake::Call& call)
{
    const std::wstring& request = call.args.at(1);
    std::wstring answer = L"<uris>";
    const std::wstring open = L"<uri>", close = L"</uri>";
    for (std::size_t at = request.find(open); at != std::wstring::npos; at = request.find(open, at)) {
        at += open.size();
        const std::size_t end = request.find(close, at);
        if (end == std::wstring::npos)
            break;
        answer += L"<uri included=\"true\" hasChildrenIncluded=\"false\" hasChildrenExcluded=\"false\">" +
                  request.substr(at, end - at) + close;
        at = end;
    }
    return qx::fake::Answer(answer + L"</uris>");
}

QSharedPointer<qx::model::BackupOptionsModel> options()
{
    const QSharedPointer<qx::model::BackupOptionsModel> model(new qx::model::BackupOptionsModel);
    model->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::LOCAL, qx::model::FILE)));
    model->selectSyncRuleLocation(qx::model::LOCAL);
    QDomDocument document;
    QDomElement list = document.createElement(QStringLiteral("targets"));
    for (int i = 0; i < 20; ++i) {
        QDomElement target = document.createElement(QStringLiteral("target"));
        target.appendChild(document.createTextNode(QStringLiteral("%1/folder %2").arg(kData).arg(i * 97)));
        list.appendChild(target);
    }
    model->setTargets(list.childNodes());
    return model;
}

struct Tree {
    QSharedPointer<qx::model::BackupOptionsModel> options;
    std::unique_ptr<OptionFolderTreeModelBackup> model;
    std::unique_ptr<QTreeView> view;
    TreeItem* data = nullptr;
};

// A tree whose one top folder holds rows folders, read and shown.
bool loadTree(Tree& tree, int rows)
{
    tree.options = options();
    tree.model.reset(new OptionFolderTreeModelBackup(qx::model::ETREE_LOCALHOST, tree.options,
                                                     QStringLiteral("Folders"), true, false));
    tree.view.reset(new QTreeView);
    tree.view->setModel(tree.model.get());
    tree.view->resize(400, 600);
    tree.view->show();
    qx::fake::clearCalls();
    tree.model->InitAllFolderDisplay(false);
    const std::vector<qx::fake::Call> reads = qx::fake::calls("qxBackup_ReadChildren");
    if (reads.empty())
        return false;
    const QString top = QString::fromStdWString(reads.back().args.at(0));
    tree.model->slot_readChildrenInfoReceived(
        readEvent("read_item_info", top, folderItem(kData, true)).documentElement());
    tree.model->slot_readChildrenEnded(readEvent("read_item_end", top).documentElement());
    if (tree.model->rowCount() != 1)
        return false;
    const QModelIndex data = tree.model->index(0, 0);
    tree.data = dynamic_cast<TreeItem*>(tree.model->itemFromIndex(data));
    tree.view->expand(data);
    tree.model->slot_expanded(data);
    const QString dataId = QStringLiteral("LHOSTPFS:%1/").arg(kData);
    for (int first = 0; first < rows; first += kPerEvent) {
        QString items;
        for (int n = first; n < std::min(rows, first + kPerEvent); ++n)
            items += folderItem(QStringLiteral("%1/folder %2").arg(kData).arg(n), false);
        tree.model->slot_readChildrenInfoReceived(
            readEvent("read_item_info", dataId, items).documentElement());
    }
    tree.model->slot_readChildrenEnded(readEvent("read_item_end", dataId).documentElement());
    QCoreApplication::processEvents();
    qx::fake::clearCalls();
    return tree.data != nullptr && tree.data->rowCount() == rows;
}

void measure(int rows, int rounds)
{
    Tree tree;
    if (!loadTree(tree, rows)) {
        std::fprintf(stderr, "the tree did not load %d rows\n", rows);
        std::exit(1);
    }
    const auto controller = qx::core::BackupActionController::getInstance();
    std::vector<double> refresh, single;
    std::size_t requests = 0;
    for (int round = 0; round < rounds; ++round) {
        refresh.push_back(qx::bench::seconds([&] {
            tree.model->refreshFolder(nullptr);
            QCoreApplication::processEvents();
        }));
        requests = qx::fake::calls("qxBackup_GetUriInclusionState").size();
        qx::fake::clearCalls();
        single.push_back(qx::bench::seconds([&] {
            QStringList uris;
            for (int row = 0; row < tree.data->rowCount(); ++row)
                if (const TreeItem* item = dynamic_cast<const TreeItem*>(tree.data->child(row)))
                    uris << item->getUri();
            controller->getUriInclusionState(tree.data, tree.options,
                                             OptionFolderTreeModelBackup::urisDocument(uris), true, 0);
            QCoreApplication::processEvents();
        }));
        qx::fake::clearCalls();
    }
    const double p = qx::bench::quantile(refresh, 0.5), q = qx::bench::quantile(single, 0.5);
    std::printf("ratio refresh (%d rows): refreshFolder / one request = %.2f   (refreshFolder %.3f s in %zu "
                "requests, %.1f us per row; one request %.3f s; medians of %d; load %s)\n",
                rows, p / q, p, requests, p * 1e6 / rows, q, rounds, qx::bench::loadAverage().c_str());
}

// The read of a folder's children as the engine sends it, 20 a
// "read_item_info", through the program's poller.
void readThroughThePoller(const QString& parentId, const QStringList& items)
{
    qx::fake::pushEvent(QStringLiteral("<event type=\"read_item_begin\" parentId=\"%1\"/>")
                            .arg(parentId)
                            .toStdWString());
    for (int first = 0; first < items.size(); first += kPerEvent)
        qx::fake::pushEvent(QStringLiteral("<event type=\"read_item_info\" parentId=\"%1\"><items>%2</items></event>")
                                .arg(parentId, QStringList(items.mid(first, kPerEvent)).join(QString()))
                                .toStdWString());
    qx::fake::pushEvent(QStringLiteral("<event type=\"read_item_end\" parentId=\"%1\"/>")
                            .arg(parentId)
                            .toStdWString());
    qx::bench::drainThroughThePoller();
}

// The folders of one level: count folders under path, each with children
// (an openable row, with its placeholder).
QStringList levelOf(const QString& path, int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << folderItem(QStringLiteral("%1/folder %2").arg(path == QLatin1String("/") ? QString() : path).arg(i),
                            true);
    return items;
}

// The old refresh: one request per loaded row, children first.
void refreshRowByRow(qx::core::BackupActionController& c, const QSharedPointer<qx::model::BackupOptionsModel>& o,
                     QStandardItem* parent)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        TreeItem* item = dynamic_cast<TreeItem*>(parent->child(row, 0));
        if (item == nullptr)
            break;
        refreshRowByRow(c, o, item);
        c.getUriInclusionState(item, o, OptionFolderTreeModelBackup::urisDocument({item->getUri()}), false, 0);
        const QModelIndex index = item->index();
        emit item->model()->dataChanged(index, index);
    }
}

void click(int folders, int rounds)
{
    // Three levels: the top, one folder opened in it, one opened in that.
    const int top = std::max(1, folders < 100 ? 6 : folders / 100);
    const int second = std::max(1, (folders - top) / 2 + (folders - top) % 2);
    const int third = std::max(0, folders - top - second);
    const QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setProfileName(QStringLiteral("bench"));
    const auto options = profile->getOptionModel();
    options->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::LOCAL, qx::model::FILE)));
    options->selectSyncRuleLocation(qx::model::LOCAL);
    qx::fake::clearCalls();
    std::unique_ptr<qx::view::AdvancedSettingsWidget> panel(new qx::view::AdvancedSettingsWidget(profile, nullptr, true));
    options->selectSyncRuleLocation(qx::model::LOCAL);
    panel->resize(900, 700);
    panel->show();
    const auto tree = panel->treeModel();
    const auto view = panel->treeView();
    readThroughThePoller(QStringLiteral("LHOSTPFS:"), levelOf(QStringLiteral("/"), top));
    const QModelIndex first = tree->index(0, 0);
    view->expand(first);
    readThroughThePoller(QStringLiteral("LHOSTPFS:/folder 0/"), levelOf(QStringLiteral("/folder 0"), second));
    const QModelIndex inner = tree->index(0, 0, first);
    view->expand(inner);
    readThroughThePoller(QStringLiteral("LHOSTPFS:/folder 0/folder 0/"),
                         levelOf(QStringLiteral("/folder 0/folder 0"), third));
    QCoreApplication::processEvents();
    int loaded = 0;
    std::function<void(QStandardItem*)> count = [&](QStandardItem* parent) {
        for (int row = 0; row < parent->rowCount(); ++row)
            if (const TreeItem* item = dynamic_cast<const TreeItem*>(parent->child(row, 0))) {
                loaded += item->isPlaceholder() ? 0 : 1;
                count(parent->child(row, 0));
            }
    };
    count(tree->invisibleRootItem());

    const auto controller = qx::core::BackupActionController::getInstance();
    std::vector<double> clicks, rowByRow;
    std::size_t targets = 0, inclusions = 0, others = 0, perRow = 0;
    QStringList otherNames;
    // The box of a folder of the second level, checked then unchecked.
    const QModelIndex box = tree->index(std::min(1, second - 1), 0, first);
    for (int round = 0; round < rounds; ++round) {
        qx::fake::clearCalls();
        const int state = box.data(Qt::CheckStateRole).toInt();
        clicks.push_back(qx::bench::seconds([&] {
            tree->setData(box, state == Qt::Unchecked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            QCoreApplication::processEvents();
        }));
        const std::vector<qx::fake::Call> made = qx::fake::calls();
        targets = inclusions = others = 0;
        otherNames.clear();
        for (const qx::fake::Call& call : made) {
            if (call.name == "qxBackup_IncludeTargetUri" || call.name == "qxBackup_ExcludeTargetUri") {
                ++targets;
            } else if (call.name == "qxBackup_GetUriInclusionState") {
                ++inclusions;
            } else {
                ++others;
                if (!otherNames.contains(QString::fromStdString(call.name)))
                    otherNames << QString::fromStdString(call.name);
            }
        }
        qx::fake::clearCalls();
        rowByRow.push_back(qx::bench::seconds([&] {
            refreshRowByRow(*controller, options, tree->invisibleRootItem());
            QCoreApplication::processEvents();
        }));
        perRow = qx::fake::calls("qxBackup_GetUriInclusionState").size();
    }
    const double c = qx::bench::quantile(clicks, 0.5), r = qx::bench::quantile(rowByRow, 0.5);
    std::printf("click (%d folders, 3 levels): %zu include/exclude, %zu inclusion, %zu other calls (%s), %.2f ms; "
                "per-row refresh %zu inclusion calls, %.2f ms; ratio click / per-row refresh = %.2f   (medians of "
                "%d; load %s)\n",
                loaded, targets, inclusions, others, qPrintable(otherNames.join(QLatin1Char(','))), c * 1e3, perRow,
                r * 1e3, c / r, rounds, qx::bench::loadAverage().c_str());
    panel.reset();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    qx::bench::drawOffscreen();
    QApplication application(argc, argv);
    qx::bench::startProgram();
    if (qx::core::BackupActionController::getInstance().isNull()) {
        std::fprintf(stderr, "no backup controller\n");
        return 1;
    }
    qx::fake::setAnswer("qxBackup_GetUriInclusionState", &inclusionAnswer);
    const int rounds = std::max(1, std::atoi(qx::bench::env("QX_BENCH_FOLDER_REFRESH_ROUNDS", "5").c_str()));
    const QStringList counts =
        QString::fromStdString(qx::bench::env("QX_BENCH_FOLDER_REFRESH_ROWS", "2000,10000"))
            .split(QLatin1Char(','));
    for (const QString& count : counts)
        measure(std::max(1, count.toInt()), rounds);
    qx::fake::setAnswer("qxBackup_IncludeTargetUri",
                        qx::fake::Answer(L"<targets><target>/folder 0/folder 1</target></targets>"));
    qx::fake::setAnswer("qxBackup_ExcludeTargetUri", qx::fake::Answer(L"<targets/>"));
    for (const QString& folders :
         QString::fromStdString(qx::bench::env("QX_BENCH_FOLDER_CLICK_FOLDERS", "31,1000")).split(QLatin1Char(',')))
        click(std::max(3, folders.toInt()), rounds);
    return 0;
}
