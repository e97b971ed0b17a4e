// The local event log: 100,000 "sync_item" events (one in 100 an error) made
// into lines by EventParser and put on top of an EventLoggerModel, a
// QTableView attached (offscreen) and given the event loop after every tick
// of 250 events; against a QStandardItemModel with the same view, given the
// same five texts per line at the top (level, message, the event's URI, the
// date for the interface language, kind), read from the same events. Each
// tick's events are made and parsed outside the timed part and read by both
// sides; program and peer ticks alternate. Then the export of each full log, alternating too:
// EventLoggerModel::writeTofile against a plain QTextStream (UTF-8) writing
// the standard model's texts, tab-separated, one line each, into a QFile.
// The files are removed outside the timings.
//
//   ratio event log fill (100000 lines): program / QStandardItemModel = ...
//   ratio event log export (100000 lines): program / QTextStream = ...
//   bytes per line: program ..., QStandardItemModel ...
//
//   memory without the progress window (100000 files): ... B per file (... lines kept)
//   memory without the progress window (1000000 files): ... B per file (... lines kept)
//   from 100000 to 1000000 files: ... B per file (flat: 0)
//
// QX_BENCH_EVENT_LOG_LINES (100000) lines, QX_BENCH_EVENT_LOG_ROUNDS (5)
// export rounds, QX_BENCH_EVENT_LOG_DIR (/tmp) the folder of the exported
// files. The memory is heap bytes in use (mallinfo2) after one more fill of
// each emptied log alone, per line. For these three lines the program's log
// keeps every line it is given, as the peer does (its bound on item lines
// raised to the fill).
//
// Then the logs under their own bound (every line but the item lines, and
// the newest 1,000 of those), through the real controllers: a backup the
// engine ran by itself (live backup: nothing shows its progress) of
// 1,000,000 files (QX_BENCH_EVENT_LOG_FILES; the heap measured at each
// comma-separated count), its events fetched from the fake engine and
// dispatched by the program's poller, 250 a tick. The heap in use
// (mallinfo2, trimmed) from before the run's begin, per file; goal: at
// most 300 bytes per file up to the logs' bound, flat after it.

#include "BenchGui.h"
#include "BenchPeer.h"

#include "FakeEngine.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/LanguageUtils.h"
#include "core/RequestResult.h"
#include "model/EventLoggerModel.h"
#include "model/ModelLazyFactory.h"
#include "parser/EventParser.h"

#include <QApplication>
#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using qx::model::EventLoggerItemModel;
using qx::model::EventLoggerModel;

namespace {

const int kPerTick = 250;

int s_next = 0;

// The next tick's events as the poller hands them over.
QDomDocument nextTick()
{
    QString text = QStringLiteral("<events>");
    for (int i = 0; i < kPerTick; ++i, ++s_next) {
        text +=
            QStringLiteral("<event type=\"sync_item\"><id>HPFS:/HOME/USER/DOCUMENTS/%1/REPORT-%2.ODT/</id>"
                           "<status>%3</status><uri>/home/user/Documents/%1/report-%2.odt</uri>"
                           "<dataSize>%4</dataSize></event>")
                .arg(s_next / 1000)
                .arg(s_next)
                .arg(s_next % 100 == 99 ? "ERROR" : "BACKEDUP")
                .arg(1000 + s_next);
    }
    QDomDocument document;
    document.setContent(text + QStringLiteral("</events>"));
    return document;
}

QString childText(const QDomElement& element, const char* name)
{
    return element.firstChildElement(QLatin1String(name)).text();
}

void programTick(EventLoggerModel& log, const QDomDocument& events)
{
    for (QDomElement e = events.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        const QSharedPointer<EventLoggerItemModel> line =
            qx::parser::EventParser::parse(e, qx::core::REQ_SYNC_ITEM);
        if (!line.isNull())
            log.add(line);
    }
    QCoreApplication::processEvents();
}

// The peer: the same texts in a standard model, the newest line on top.
class Peer {
  public:
    Peer()
    {
        const auto tr = [](const char* key) {
            return qx::core::AppActionController::translate(QLatin1String(key));
        };
        info_ = tr("QT_BACKUP_BCKP_EVENTLOGGER_INFO_LEVEL");
        error_ = tr("QT_BACKUP_BCKP_EVENTLOGGER_LEVEL");
        local_ = tr("QT_BACKUP_BCKP_EVENTLOGGER_LOCAL_TYPE");
        backedUp_ = tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM");
        failed_ = tr("BCKP_BACKUP_PANEL_STATUS_ERROR");
        model.setColumnCount(5);
    }

    void tick(const QDomDocument& events)
    {
        const QString language = qx::core::LanguageUtils::interfaceLanguage();
        for (QDomElement e = events.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            const bool error = childText(e, "status") == QLatin1String("ERROR");
            QList<QStandardItem*> row;
            row << new QStandardItem(error ? error_ : info_) << new QStandardItem(error ? failed_ : backedUp_)
                << new QStandardItem(childText(e, "uri"))
                << new QStandardItem(
                       qx::core::LanguageUtils::convertDateInLanguage(QDateTime::currentDateTime(), language))
                << new QStandardItem(local_);
            model.insertRow(0, row);
        }
        QCoreApplication::processEvents();
    }

    bool write(const QString& path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QTextStream out(&file);
        out.setCodec("UTF-8");
        // The export's order: level, date, kind, message, data.
        static const int kColumns[] = {0, 3, 4, 1, 2};
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column : kColumns)
                out << model.item(row, column)->text() << '\t';
            out << '\n';
        }
        out.flush();
        return out.status() == QTextStream::Ok;
    }

    QStandardItemModel model;

  private:
    QString info_, error_, local_, backedUp_, failed_;
};

double fileSize(const QString& path)
{
    return double(QFileInfo(path).size());
}

} // namespace

int main(int argc, char** argv)
{
    qx::bench::drawOffscreen();
    QApplication application(argc, argv);
    qx::bench::startProgram();
    qx::bench::translateToTheKeysLastWord();
    const auto app = qx::core::AppActionController::getInstance();
    if (app.isNull()) {
        std::fprintf(stderr, "no application services\n");
        return 1;
    }
    app->setLanguage(QStringLiteral("EN"));
    const int asked = std::atoi(qx::bench::env("QX_BENCH_EVENT_LOG_LINES", "100000").c_str());
    const int lines = std::max(kPerTick, asked / kPerTick * kPerTick);
    const int rounds = std::max(1, std::atoi(qx::bench::env("QX_BENCH_EVENT_LOG_ROUNDS", "5").c_str()));
    QTemporaryDir folder(QString::fromStdString(qx::bench::env("QX_BENCH_EVENT_LOG_DIR", "/tmp")) +
                         QStringLiteral("/bench_event_log-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "no folder for the exports\n");
        return 1;
    }

    EventLoggerModel log;
    // The same lines in both logs.
    log.setItemLinesForTesting(lines);
    Peer peer;
    QTableView programView, peerView;
    programView.setModel(&log);
    peerView.setModel(&peer.model);
    for (QTableView* view : {&programView, &peerView}) {
        view->resize(800, 400);
        view->show();
    }
    QCoreApplication::processEvents();

    // The fill, tick by tick.
    double program = 0, standard = 0;
    for (int filled = 0; filled < lines; filled += kPerTick) {
        // Both read the same events (the parser leaves them as they are).
        const QDomDocument events = nextTick();
        program += qx::bench::seconds([&] { programTick(log, events); });
        standard += qx::bench::seconds([&] { peer.tick(events); });
        // The fake logs every translation asked; not part of either side.
        qx::fake::clearCalls();
    }
    if (log.rowCount() != lines || peer.model.rowCount() != lines) {
        std::fprintf(stderr, "the logs hold %d and %d lines\n", log.rowCount(), peer.model.rowCount());
        return 1;
    }
    std::printf("ratio event log fill (%d lines): program / QStandardItemModel = %.2f   (program %.3f s, "
                "QStandardItemModel %.3f s, ticks of %d; load %s)\n",
                lines, program / standard, program, standard, kPerTick, qx::bench::loadAverage().c_str());

    // The export.
    const QString programFile = folder.filePath(QStringLiteral("program.txt"));
    const QString peerFile = folder.filePath(QStringLiteral("peer.txt"));
    std::vector<double> exports, streams;
    double programBytes = 0, peerBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        bool written = false;
        exports.push_back(qx::bench::seconds([&] { written = log.writeTofile(programFile); }));
        bool streamed = false;
        streams.push_back(qx::bench::seconds([&] { streamed = peer.write(peerFile); }));
        qx::fake::clearCalls();
        if (!written || !streamed) {
            std::fprintf(stderr, "an export failed\n");
            return 1;
        }
        programBytes = fileSize(programFile);
        peerBytes = fileSize(peerFile);
        QFile::remove(programFile);
        QFile::remove(peerFile);
    }
    const double e = qx::bench::quantile(exports, 0.5), s = qx::bench::quantile(streams, 0.5);
    std::printf(
        "ratio event log export (%d lines): program / QTextStream = %.2f   (program %.3f s, QTextStream "
        "%.3f s, medians of %d; files of %.0f and %.0f bytes; load %s)\n",
        lines, e / s, e, s, rounds, programBytes, peerBytes, qx::bench::loadAverage().c_str());

    // Memory: each log emptied, then filled alone.
    log.clear();
    peer.model.removeRows(0, peer.model.rowCount());
    QCoreApplication::processEvents();
    qx::fake::clearCalls();
    malloc_trim(0);
    std::size_t before = qx::bench::heapInUse();
    for (int filled = 0; filled < lines; filled += kPerTick) {
        const QDomDocument events = nextTick();
        programTick(log, events);
    }
    qx::fake::clearCalls();
    const double programLine = (double(qx::bench::heapInUse()) - double(before)) / lines;
    log.clear();
    QCoreApplication::processEvents();
    malloc_trim(0);
    before = qx::bench::heapInUse();
    for (int filled = 0; filled < lines; filled += kPerTick) {
        const QDomDocument events = nextTick();
        peer.tick(events);
    }
    qx::fake::clearCalls();
    const double peerLine = (double(qx::bench::heapInUse()) - double(before)) / lines;
    std::printf("bytes per line: program %.0f, QStandardItemModel %.0f (%d lines)\n", programLine, peerLine,
                lines);

    // A backup the engine ran by itself, under the logs' own bound.
    log.clear();
    peer.model.clear();
    QCoreApplication::processEvents();
    if (qx::core::BackupActionController::getInstance().isNull()) {
        std::fprintf(stderr, "no backup controller\n");
        return 1;
    }
    const auto local = qx::model::ModelLazyFactory::getLocalEventLoggerModel();
    QList<long> counts;
    for (const QString& count :
         QString::fromStdString(qx::bench::env("QX_BENCH_EVENT_LOG_FILES", "100000,1000000")).split(','))
        if (count.toLong() > 0 && (counts.isEmpty() || count.toLong() > counts.last()))
            counts << count.toLong();
    qx::fake::clearCalls();
    const double start = qx::bench::trimmedHeap();
    qx::bench::pushRunBegin(counts.isEmpty() ? 0 : counts.last());
    qx::bench::drainThroughThePoller();
    long done = 0;
    double previous = start;
    for (const long count : counts) {
        qx::bench::backUpThroughThePoller(done, count - done);
        const double heap = qx::bench::trimmedHeap();
        std::printf("memory without the progress window (%ld files): %.0f B per file (%d lines kept; RSS %.0f MB; "
                    "load %s)\n",
                    count, (heap - start) / double(count), local->rowCount(), qx::bench::residentMegabytes(),
                    qx::bench::loadAverage().c_str());
        if (done > 0)
            std::printf("from %ld to %ld files: %.1f B per file (flat: 0)\n", done, count,
                        (heap - previous) / double(count - done));
        previous = heap;
        done = count;
    }
    qx::bench::pushRunEnd();
    qx::bench::drainThroughThePoller();
    return 0;
}
