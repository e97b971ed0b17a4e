// The file list (FileListModel) filling one folder of 50,000 entries from
// 2,500 "read_item_info" events of 20 (one folder in four, each put after the
// folders already listed, so folders keep going in mid-list while the files
// grow at the end), a QTreeView attached (offscreen) and given the event
// loop after every event; against a QStandardItemModel with the same view,
// filled with the same rows at the same places by a loop that reads the same
// child elements of each item and writes its name, date for the language and
// size with its unit (and the same two icons, made once). The events are made
// and parsed outside the timed part; each round empties both lists first,
// outside the timings too; program and peer rounds alternate.
//
//   ratio file list fill (50000 entries, 2500 events): program / QStandardItemModel = ...
//   bytes per entry: program ..., QStandardItemModel ...
//
// QX_BENCH_FILE_LIST_ITEMS (50000, a multiple of 20) entries,
// QX_BENCH_FILE_LIST_ROUNDS (5) rounds of each. The memory is heap bytes in
// use (mallinfo2) after one more fill of each list alone, per entry, the
// view's own rows included on both sides.

#include "BenchGui.h"
#include "BenchPeer.h"

#include "FakeEngine.h"
#include "core/FileUtils.h"
#include "core/LanguageUtils.h"
#include "model/FileListModel.h"

#include <QApplication>
#include <QDateTime>
#include <QDomDocument>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int kPerEvent = 20;
const QString kFolderId = QStringLiteral("HPFS:/HOME/BENCH/");

QDomDocument eventDocument(const QString& type, const QString& items = QString())
{
    QDomDocument document;
    document.setContent(
        QStringLiteral("<event type=\"%1\" parentId=\"%2\">%3</event>")
            .arg(type, kFolderId, items.isNull() ? QString() : "<items>" + items + "</items>"));
    return document;
}

// One event's items as the engine writes them for a list: one folder in four.
QString eventItems(int event)
{
    QString text;
    for (int i = 0; i < kPerEvent; ++i) {
        const int n = event * kPerEvent + i;
        const bool folder = i % 4 == 0;
        const QString name =
            folder ? QStringLiteral("folder %1").arg(n) : QStringLiteral("document %1.txt").arg(n);
        text +=
            QStringLiteral("<item><id>%1%2/</id><name>%3</name><parent>%1</parent><leaf>%4</leaf>"
                           "<uri>/home/bench/%3</uri><lastModification>20110315T142530</lastModification>")
                .arg(kFolderId, name.toUpper(), name, folder ? "false" : "true");
        text += folder ? QStringLiteral("<hasChildren>true</hasChildren>")
                       : QStringLiteral("<size>%1</size><versions/>").arg(1000 + 37 * n);
        text += QStringLiteral("</item>");
    }
    return text;
}

QString childText(const QDomElement& element, const char* name)
{
    return element.firstChildElement(QLatin1String(name)).text();
}

// The peer: a standard model given the same rows at the same places.
class Peer {
  public:
    Peer()
        : folderIcon_(qx::core::FileUtils::getIconFromFileType(qx::core::FOLDER_TYPE)),
          fileIcon_(qx::core::FileUtils::getIconFromFileExtension(QStringLiteral("a.txt")))
    {
        model.setColumnCount(3);
    }

    void clear()
    {
        model.removeRows(0, model.rowCount());
        folders_ = 0;
    }

    void add(const QDomElement& event)
    {
        const QString language = qx::core::LanguageUtils::interfaceLanguage();
        const QDomElement items = event.firstChildElement(QStringLiteral("items"));
        for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const bool file = childText(e, "leaf") == QLatin1String("true");
            auto* name = new QStandardItem(file ? fileIcon_ : folderIcon_, childText(e, "name"));
            name->setData(childText(e, "id"), Qt::UserRole + 1);
            name->setData(childText(e, "uri"), Qt::UserRole + 2);
            const QDateTime when =
                QDateTime::fromString(childText(e, "lastModification"), QStringLiteral("yyyyMMdd'T'HHmmss"));
            auto* date = new QStandardItem(qx::core::LanguageUtils::convertDateInLanguage(when, language));
            auto* size =
                new QStandardItem(qx::core::FileUtils::getConvertedSizeWithUnit(childText(e, "size"), true));
            model.insertRow(file ? model.rowCount() : folders_++, QList<QStandardItem*>({name, date, size}));
        }
    }

    QStandardItemModel model;

  private:
    QIcon folderIcon_;
    QIcon fileIcon_;
    int folders_ = 0;
};

struct Events {
    QDomDocument begin;
    std::vector<QDomDocument> infos;
    QDomDocument end;
};

// Empties the list through a new read of the folder (the rows it held are
// freed when the read begins).
void startProgramRead(qx::model::FileListModel& list, const Events& events)
{
    list.getFileList(kFolderId);
    list.slot_readChildrenBegan(events.begin.documentElement());
    QCoreApplication::processEvents();
}

void fillProgram(qx::model::FileListModel& list, const Events& events)
{
    for (const QDomDocument& event : events.infos) {
        list.slot_readChildrenInfoReceived(event.documentElement());
        QCoreApplication::processEvents();
    }
}

void fillPeer(Peer& peer, const Events& events)
{
    for (const QDomDocument& event : events.infos) {
        peer.add(event.documentElement());
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char** argv)
{
    qx::bench::drawOffscreen();
    QApplication application(argc, argv);
    qx::bench::startProgram();
    qx::bench::translateToTheKeysLastWord();
    const int asked = std::atoi(qx::bench::env("QX_BENCH_FILE_LIST_ITEMS", "50000").c_str());
    const int items = std::max(kPerEvent, asked / kPerEvent * kPerEvent);
    const int rounds = std::max(1, std::atoi(qx::bench::env("QX_BENCH_FILE_LIST_ROUNDS", "5").c_str()));

    Events events;
    events.begin = eventDocument(QStringLiteral("read_item_begin"));
    events.end = eventDocument(QStringLiteral("read_item_end"));
    for (int i = 0; i < items / kPerEvent; ++i)
        events.infos.push_back(eventDocument(QStringLiteral("read_item_info"), eventItems(i)));

    qx::model::FileListModel list(qx::model::ETREE_DEVICE);
    Peer peer;
    QTreeView programView, peerView;
    programView.setModel(&list);
    peerView.setModel(&peer.model);
    for (QTreeView* view : {&programView, &peerView}) {
        view->resize(600, 400);
        view->show();
    }
    QCoreApplication::processEvents();

    std::vector<double> program, standard;
    for (int round = 0; round < rounds; ++round) {
        startProgramRead(list, events);
        program.push_back(qx::bench::seconds([&] { fillProgram(list, events); }));
        list.slot_readChildrenEnded(events.end.documentElement());
        peer.clear();
        QCoreApplication::processEvents();
        standard.push_back(qx::bench::seconds([&] { fillPeer(peer, events); }));
        // The fake logs every call (the unit texts); not part of either side.
        qx::fake::clearCalls();
        if (list.rowCount() != peer.model.rowCount() ||
            list.data(list.index(items / 8, 0)) != peer.model.data(peer.model.index(items / 8, 0)) ||
            list.data(list.index(items - 1, 2)) != peer.model.data(peer.model.index(items - 1, 2))) {
            std::fprintf(stderr, "the two lists differ (%d and %d rows)\n", list.rowCount(),
                         peer.model.rowCount());
            return 1;
        }
    }
    using qx::bench::quantile;
    const double p = quantile(program, 0.5), q = quantile(standard, 0.5);
    std::printf(
        "ratio file list fill (%d entries, %zu events): program / QStandardItemModel = %.2f   (program "
        "%.3f s, QStandardItemModel %.3f s, medians of %d; load %s)\n",
        items, events.infos.size(), p / q, p, q, rounds, qx::bench::loadAverage().c_str());

    // Memory: each list emptied, then filled alone.
    startProgramRead(list, events);
    peer.clear();
    QCoreApplication::processEvents();
    qx::fake::clearCalls();
    malloc_trim(0);
    std::size_t before = qx::bench::heapInUse();
    fillProgram(list, events);
    qx::fake::clearCalls();
    const double programBytes = (double(qx::bench::heapInUse()) - double(before)) / items;
    list.slot_readChildrenEnded(events.end.documentElement());
    startProgramRead(list, events);
    QCoreApplication::processEvents();
    malloc_trim(0);
    before = qx::bench::heapInUse();
    fillPeer(peer, events);
    qx::fake::clearCalls();
    const double peerBytes = (double(qx::bench::heapInUse()) - double(before)) / items;
    std::printf("bytes per entry: program %.0f, QStandardItemModel %.0f (%d entries)\n", programBytes,
                peerBytes, items);
    return 0;
}
