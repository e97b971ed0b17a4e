// What the program's benchmarks (bench_gui_*) share: the program's start as
// the tests make it, over the fake engine, and the heap in use.
#pragma once

#include "branding/BrandingSingleton.h"
#include "core/ApplicationSetup.h"

#include "FakeEngine.h"

#include <QByteArray>
#include <QtGlobal>

#include <malloc.h>

#include <cstddef>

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

} // namespace qx::bench
