#pragma once
// Counts what SQLite asks of the file system while it lives: the shared
// locks it takes on a database file (each a round of fcntl calls and a look
// for a hot journal) and its questions whether a file exists (a stat each,
// most of them failing). It wraps SQLite's default file system and is made
// the default, so only connections opened while it lives are counted; it
// restores the previous default when it goes. One at a time per process.

#include <atomic>

namespace qxtest {

class SqliteCalls {
  public:
    SqliteCalls();
    ~SqliteCalls();
    SqliteCalls(const SqliteCalls&) = delete;
    SqliteCalls& operator=(const SqliteCalls&) = delete;

    int sharedLocks() const { return s_sharedLocks.load(); }
    int existenceChecks() const { return s_accesses.load(); }
    void reset()
    {
        s_sharedLocks = 0;
        s_accesses = 0;
    }

    static std::atomic<int> s_sharedLocks;
    static std::atomic<int> s_accesses;
};

} // namespace qxtest
