// What the program's benchmarks (bench_gui_*) share: the program's start as
// the tests make it, over the fake engine, the heap in use and the resident
// size, the machine's processor, and a backup's events as the engine writes
// them, fed tick by tick through the program's poller.
#pragma once

#include "branding/BrandingSingleton.h"
#include "core/ApplicationSetup.h"
#include "core/BackupActionController.h"

#include "FakeEngine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace qx::bench {

// Before the QApplication: windows drawn offscreen unless the caller chose
// a platform.
inline void drawOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After it: the program's resources, its time zone lookup and an edition.
inline void startProgram()
{
    qx::core::registerResources();
    qx::core::nameTimeZoneFile();
    qx::branding::BrandingSingleton::init("MORVANEONLINE", "/opt/Morvane/MorvaneBackup.app");
}

// Texts as a catalogue gives them, short: the key's last word (the unit
// keys give "KB", "MB", ...).
inline void translateToTheKeysLastWord()
{
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        const std::wstring& key = call.args.at(0);
        return qx::fake::Answer(key.substr(key.rfind(L'_') + 1));
    });
}

// Heap bytes in use (mallinfo2): the difference across a fill, after
// malloc_trim, is what the filled rows keep.
inline std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// The heap in use once what the allocator keeps free is given back.
inline double trimmedHeap()
{
    malloc_trim(0);
    return double(heapInUse());
}

inline double residentMegabytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The processor's model name, as the figures table gives it.
inline std::string processorName()
{
    QFile cpuinfo("/proc/cpuinfo");
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : cpuinfo.readAll().split('\n'))
        if (line.startsWith("model name"))
            return line.mid(line.indexOf(':') + 1).trimmed().toStdString();
    return "?";
}

// One file of a backup as the engine reports it: "HPFS" id, status, URI,
// size; 1,000 files a folder.
inline std::wstring fileEvent(long i, const wchar_t* status = L"BACKEDUP")
{
    const std::wstring folder = std::to_wstring(i / 1000), n = std::to_wstring(i);
    return L"<event type=\"sync_item\">\n    <id>HPFS:/HOME/USER/DOCUMENTS/REPORTS/" + folder + L"/REPORT-" + n +
           L".ODT/</id>\n    <status>" + status + L"</status>\n    <uri>/home/user/Documents/Reports/" + folder +
           L"/report-" + n + L".odt</uri>\n    <dataSize>" + std::to_wstring(1000 + i) + L"</dataSize>\n</event>";
}

// A run's preparation as the engine reports it, for `files` files.
inline void pushRunBegin(long files)
{
    qx::fake::pushEvent(L"<event type=\"presync_begin\" />");
    qx::fake::pushEvent(L"<event type=\"presync_info\">\n    <count>" + std::to_wstring(files) + L"</count>\n</event>");
    qx::fake::pushEvent(L"<event type=\"presync_end\" />");
    qx::fake::pushEvent(L"<event type=\"sync_begin\" />");
}

inline void pushRunEnd()
{
    qx::fake::pushEvent(L"<event type=\"sync_end\">\n    <status>COMPLETE</status>\n</event>");
}

// The files first .. first + count - 1 through the program's poller, 250
// events a tick, the event loop run after each; the fake's queue holds one
// tick at a time and its call log is emptied after each, so that neither
// counts as the program's memory. afterTick (when set) runs after each tick.
inline void backUpThroughThePoller(long first, long count, const std::function<void()>& afterTick = {})
{
    const auto controller = qx::core::BackupActionController::getInstance();
    for (long done = 0; done < count;) {
        const long tick = std::min<long>(250, count - done);
        for (long i = 0; i < tick; ++i)
            qx::fake::pushEvent(fileEvent(first + done + i));
        done += tick;
        controller->slot_pollerTimer();
        QCoreApplication::processEvents();
        qx::fake::clearCalls();
        if (afterTick)
            afterTick();
    }
}

// The events queued in the fake (a run's begin or end) through ticks.
inline void drainThroughThePoller()
{
    const auto controller = qx::core::BackupActionController::getInstance();
    while (qx::fake::queuedEvents() > 0) {
        controller->slot_pollerTimer();
        QCoreApplication::processEvents();
    }
    qx::fake::clearCalls();
}

} // namespace qx::bench
