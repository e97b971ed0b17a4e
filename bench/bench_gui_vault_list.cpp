// The vault's file list, path bar and selection over the fake engine:
//
//   ratio vault list fill (10000 items): program / QStandardItemModel = ...
//     FileListModelLockvane given a folder of 10,000 items (500
//     "read_item_info" events, parsed outside the timings), a QTreeView
//     attached, against a QStandardItemModel with the same view given the
//     same names, dates and sizes at the same places.
//   ratio select all then none (10000 rows): program / selectedRows = ...
//     LockvaneFileListWidget (its ordered selection list) selecting every
//     row and then none, against a plain QTreeView doing the same and asking
//     QItemSelectionModel::selectedRows after each change.
//   ratio heap after 50 visits / after 1 = ...
//     heap in use (mallinfo2) after 50 visits of folders of 1,000 items
//     against after the first: the freed rows of a folder do not pile up.
//   ratio engine reads / resize steps (200 steps) = ...
//     readItems calls while an elided path bar's parent is resized in 200
//     steps, the event loop given a turn after every step.
//
// QX_BENCH_VAULT_ITEMS (10000) items, QX_BENCH_VAULT_ROUNDS (5) rounds of
// each timed pair, program and peer alternating; clean-up outside the
// timings.

#include "BenchGui.h"
#include "BenchPeer.h"

#include "FakeEngine.h"
#include "core/BackupActionController.h"
#include "model/FileListModelLockvane.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/PathFinder.h"

#include <QApplication>
#include <QDomDocument>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int kPerEvent = 20;
const QString kVault = QStringLiteral("Bench");

QString folderId(int visit)
{
    return QStringLiteral("SPFS:/BENCH/F%1/").arg(visit);
}

std::vector<QDomDocument> infoEvents(const QString& parent, int items)
{
    std::vector<QDomDocument> events;
    for (int first = 0; first < items; first += kPerEvent) {
        QString text;
        for (int n = first; n < first + kPerEvent && n < items; ++n) {
            const bool folder = n % 4 == 0;
            const QString name =
                folder ? QStringLiteral("folder %1").arg(n) : QStringLiteral("file %1.txt").arg(n);
            text +=
                QStringLiteral("<item><id>%1%2/</id><name>%3</name><parent>%1</parent><leaf>%4</leaf>"
                               "<size>%5</size><lastModification>20110315T142530</lastModification></item>")
                    .arg(parent, name.toUpper(), name, folder ? "false" : "true")
                    .arg(1000 + n);
        }
        QDomDocument document;
        document.setContent(
            QStringLiteral("<event type=\"read_item_info\" parentId=\"%1\"><items>%2</items></event>")
                .arg(parent, text));
        events.push_back(document);
    }
    return events;
}

QDomElement plainEvent(const char* type, const QString& parent, QDomDocument& holder)
{
    holder.setContent(
        QStringLiteral("<event type=\"%1\" parentId=\"%2\"/>").arg(QLatin1String(type), parent));
    return holder.documentElement();
}

// A read of the folder through the model, its rows given at once.
void visit(qx::model::FileListModelLockvane& model, const QString& id, const std::vector<QDomDocument>& infos)
{
    model.setCurrentDirectory(id);
    QDomDocument begin, end;
    model.slot_readChildrenBegan(plainEvent("read_item_begin", id, begin));
    for (const QDomDocument& info : infos)
        model.slot_readChildrenInfoReceived(info.documentElement());
    model.slot_readChildrenEnded(plainEvent("read_item_end", id, end));
}

void fillPeer(QStandardItemModel& peer, const std::vector<QDomDocument>& infos)
{
    int folders = 0;
    for (const QDomDocument& info : infos) {
        const QDomElement items = info.documentElement().firstChildElement(QStringLiteral("items"));
        for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const bool file = e.firstChildElement(QStringLiteral("leaf")).text() == QLatin1String("true");
            QList<QStandardItem*> row;
            row << new QStandardItem(e.firstChildElement(QStringLiteral("name")).text())
                << new QStandardItem(e.firstChildElement(QStringLiteral("lastModification")).text())
                << new QStandardItem(e.firstChildElement(QStringLiteral("size")).text());
            peer.insertRow(file ? peer.rowCount() : folders++, row);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qx::bench::drawOffscreen();
    QApplication application(argc, argv);
    qx::bench::startProgram();
    const int items = std::max(kPerEvent, std::atoi(qx::bench::env("QX_BENCH_VAULT_ITEMS", "10000").c_str()));
    const int rounds = std::max(1, std::atoi(qx::bench::env("QX_BENCH_VAULT_ROUNDS", "5").c_str()));
    qx::fake::setAnswer("qxBackup_GetDeviceFileSystemDaoRoot", qx::fake::Answer(L"SPFS"));
    using qx::bench::quantile;

    // 1. The fill.
    const QSharedPointer<qx::model::FileListModelLockvane> model(
        new qx::model::FileListModelLockvane(kVault));
    const std::vector<QDomDocument> big = infoEvents(folderId(0), items);
    QStandardItemModel peer;
    peer.setColumnCount(3);
    QTreeView modelView, peerView;
    modelView.setModel(model.data());
    peerView.setModel(&peer);
    for (QTreeView* view : {&modelView, &peerView}) {
        view->resize(600, 400);
        view->show();
    }
    QCoreApplication::processEvents();
    std::vector<double> program, standard;
    for (int round = 0; round < rounds; ++round) {
        model->clearList();
        QCoreApplication::processEvents();
        program.push_back(qx::bench::seconds([&] {
            visit(*model, folderId(0), big);
            QCoreApplication::processEvents();
        }));
        peer.removeRows(0, peer.rowCount());
        QCoreApplication::processEvents();
        standard.push_back(qx::bench::seconds([&] {
            fillPeer(peer, big);
            QCoreApplication::processEvents();
        }));
        qx::fake::clearCalls();
    }
    if (model->rowCount() != peer.rowCount()) {
        std::fprintf(stderr, "the two lists differ (%d and %d rows)\n", model->rowCount(), peer.rowCount());
        return 1;
    }
    double p = quantile(program, 0.5), q = quantile(standard, 0.5);
    std::printf("ratio vault list fill (%d items): program / QStandardItemModel = %.2f   (program %.3f s, "
                "QStandardItemModel %.3f s, medians of %d; load %s)\n",
                items, p / q, p, q, rounds, qx::bench::loadAverage().c_str());

    // 2. Select all, then none.
    {
        qx::view::LockvaneFileListWidget list(model);
        QTreeView plain;
        plain.setModel(&peer);
        plain.setSelectionMode(QAbstractItemView::ExtendedSelection);
        list.resize(600, 400);
        plain.resize(600, 400);
        std::size_t asked = 0;
        program.clear();
        standard.clear();
        for (int round = 0; round < rounds; ++round) {
            program.push_back(qx::bench::seconds([&] {
                list.selectAll();
                list.clearSelection();
            }));
            standard.push_back(qx::bench::seconds([&] {
                plain.selectAll();
                asked += plain.selectionModel()->selectedRows().size();
                plain.clearSelection();
                asked += plain.selectionModel()->selectedRows().size();
            }));
        }
        p = quantile(program, 0.5);
        q = quantile(standard, 0.5);
        std::printf("ratio select all then none (%d rows): program / selectedRows = %.2f   (program %.4f s, "
                    "selectedRows %.4f s, %zu rows read; medians of %d; load %s)\n",
                    items, p / q, p, q, asked, rounds, qx::bench::loadAverage().c_str());
    }

    // 3. The heap after 50 visits against after the first.
    {
        const int visitItems = 1000;
        std::vector<std::vector<QDomDocument>> folders;
        for (int v = 1; v <= 50; ++v)
            folders.push_back(infoEvents(folderId(v), visitItems));
        model->clearList();
        visit(*model, folderId(0), infoEvents(folderId(0), 0));
        QCoreApplication::processEvents();
        malloc_trim(0);
        const double base = double(qx::bench::heapInUse());
        visit(*model, folderId(1), folders.at(0));
        QCoreApplication::processEvents();
        qx::fake::clearCalls();
        malloc_trim(0);
        const double first = double(qx::bench::heapInUse()) - base;
        for (int v = 2; v <= 50; ++v) {
            visit(*model, folderId(v), folders.at(v - 1));
            QCoreApplication::processEvents();
            qx::fake::clearCalls();
        }
        malloc_trim(0);
        const double fifty = double(qx::bench::heapInUse()) - base;
        std::printf(
            "ratio heap after 50 visits / after 1 = %.2f   (%.0f and %.0f bytes, folders of %d items; "
            "load %s)\n",
            fifty / first, fifty, first, visitItems, qx::bench::loadAverage().c_str());
    }

    // 4. Engine reads while an elided path bar is resized.
    {
        qx::fake::setAnswer("qxBackup_ReadItems", [](const qx::fake::Call& call) {
            QDomDocument request;
            request.setContent(QString::fromStdWString(call.args.at(0)));
            QString answer = QStringLiteral("<items>");
            const QDomNodeList ids = request.elementsByTagName(QStringLiteral("id"));
            for (int i = 0; i < ids.size(); ++i)
                answer += QStringLiteral("<item><name>A folder with a long name %1</name></item>").arg(i);
            return qx::fake::Answer((answer + QStringLiteral("</items>")).toStdWString());
        });
        QStringList chain;
        for (int i = 0; i < 12; ++i)
            chain << folderId(100 + i);
        QWidget parent;
        parent.resize(600, 40);
        parent.show();
        qx::view::widget::PathFinder bar(chain, &parent);
        bar.resize(600, 40);
        QCoreApplication::processEvents();
        qx::fake::clearCalls();
        const int steps = 200;
        for (int step = 0; step < steps; ++step) {
            const int width = 400 + (step % 50) * 8;
            const QSize old = parent.size();
            parent.resize(width, 40);
            QResizeEvent event(QSize(width, 40), old);
            QApplication::sendEvent(&bar, &event);
            QApplication::sendEvent(&bar, &event);
            QCoreApplication::processEvents();
        }
        const std::size_t reads = qx::fake::calls("qxBackup_ReadItems").size();
        std::printf(
            "ratio engine reads / resize steps (%d steps, two resize events each) = %.2f   (%zu reads; "
            "load %s)\n",
            steps, double(reads) / steps, reads, qx::bench::loadAverage().c_str());
    }
    return 0;
}
