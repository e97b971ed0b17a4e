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

#include "BenchGui.h"
#include "BenchPeer.h"

#include "FakeEngine.h"
#include "core/BackupActionController.h"
#include "model/BackupOptionsModel.h"
#include "model/OptionFolderTreeModelBackup.h"

#include <QApplication>
#include <QDomDocument>
#include <QStringList>
#include <QTreeView>

#include <algorithm>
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
    return 0;
}
