/*
 * Puts a forwarding file system in front of SQLite's default one and counts two kinds of call on
 * the way through. The constructor fills the table g_counting and registers it as the default.
 * When SQLite opens a file through it, openFile builds the wrapper and the real file in one block
 * and hands out kMethods, whose functions pass each call on to the real file. g_real, g_counting
 * and the counters are shared by the whole process, so they are set before the registration.
 */
#include "support/SqliteCalls.h"

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace qxtest {

std::atomic<int> SqliteCalls::s_sharedLocks(0);
std::atomic<int> SqliteCalls::s_accesses(0);

namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_counting;

// The counted file: the real one lies right behind it.
struct Counted {
    // Must stay the first member: SQLite knows the file by the address of its sqlite3_file, and
    // realOf casts that address back to Counted.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<Counted*>(f)->real;
}

int closeFile(sqlite3_file* f)
{
    return realOf(f)->pMethods->xClose(realOf(f));
}
int readFile(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int writeFile(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
}
int truncateFile(sqlite3_file* f, sqlite3_int64 size)
{
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int syncFile(sqlite3_file* f, int flags)
{
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int lockFile(sqlite3_file* f, int level)
{
    // Counts the request before its result is known, so an attempt that ends in SQLITE_BUSY counts
    // too. Higher lock levels pass uncounted.
    if (level == SQLITE_LOCK_SHARED)
        ++SqliteCalls::s_sharedLocks;
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int unlockFile(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int checkReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int sectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int deviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

// Version 1: no shared memory (the catalogues keep their rollback journal)
// and no memory-mapped reads (off by default).
const sqlite3_io_methods kMethods = {1,        closeFile,    readFile,  writeFile,        truncateFile,
                                     syncFile, fileSize,     lockFile,  unlockFile,       checkReservedLock,
                                     fileControl, sectorSize, deviceCharacteristics};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    Counted* counted = reinterpret_cast<Counted*>(f);
    // SQLite allocates szOsFile bytes for a file, which the constructor sets to both sizes
    // together, so the real file fits right behind the wrapper.
    counted->real = reinterpret_cast<sqlite3_file*>(counted + 1);
    const int rc = g_real->xOpen(g_real, name, counted->real, flags, outFlags);
    // SQLite calls xClose after a failed open too if pMethods is set. The wrapper therefore copies
    // whether the real file set it; otherwise closeFile could go through a null table.
    counted->base.pMethods = counted->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int deleteFile(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_real->xDelete(g_real, name, syncDir);
}
int access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    // Counts each call whatever its flags, so a question about access rights counts like one about
    // existence.
    ++SqliteCalls::s_accesses;
    return g_real->xAccess(g_real, name, flags, out);
}
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}
void* dlOpen(sqlite3_vfs*, const char* name)
{
    return g_real->xDlOpen(g_real, name);
}
void dlError(sqlite3_vfs*, int size, char* out)
{
    g_real->xDlError(g_real, size, out);
}
void (*dlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_real->xDlSym(g_real, handle, symbol);
}
void dlClose(sqlite3_vfs*, void* handle)
{
    g_real->xDlClose(g_real, handle);
}
int randomness(sqlite3_vfs*, int size, char* out)
{
    return g_real->xRandomness(g_real, size, out);
}
int sleepFor(sqlite3_vfs*, int microseconds)
{
    return g_real->xSleep(g_real, microseconds);
}
int currentTime(sqlite3_vfs*, double* out)
{
    return g_real->xCurrentTime(g_real, out);
}
int lastError(sqlite3_vfs*, int size, char* out)
{
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}
int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

SqliteCalls::SqliteCalls()
{
    sqlite3_initialize();
    g_real = sqlite3_vfs_find(nullptr);
    // xCurrentTimeInt64 exists from version 2 on, and currentTimeInt64 forwards to it without a
    // check of its own.
    if (!g_real || g_real->iVersion < 2)
        throw std::runtime_error("SqliteCalls: no default file system of version 2");
    std::memset(&g_counting, 0, sizeof g_counting);
    g_counting.iVersion = 2;
    g_counting.szOsFile = static_cast<int>(sizeof(Counted)) + g_real->szOsFile;
    g_counting.mxPathname = g_real->mxPathname;
    g_counting.zName = "qxtest-counting";
    g_counting.xOpen = openFile;
    g_counting.xDelete = deleteFile;
    g_counting.xAccess = access;
    g_counting.xFullPathname = fullPathname;
    g_counting.xDlOpen = dlOpen;
    g_counting.xDlError = dlError;
    g_counting.xDlSym = dlSym;
    g_counting.xDlClose = dlClose;
    g_counting.xRandomness = randomness;
    g_counting.xSleep = sleepFor;
    g_counting.xCurrentTime = currentTime;
    g_counting.xGetLastError = lastError;
    g_counting.xCurrentTimeInt64 = currentTimeInt64;
    // The counters are static and keep the numbers of an earlier object, so they start again at
    // zero before SQLite can call in.
    reset();
    sqlite3_vfs_register(&g_counting, 1);
}

SqliteCalls::~SqliteCalls()
{
    // The old default goes back first. If the default itself were unregistered, SQLite would pick
    // the next one by its own choice.
    sqlite3_vfs_register(g_real, 1);
    sqlite3_vfs_unregister(&g_counting);
}

} // namespace qxtest
