#pragma once
// The one process-wide place that knows every transaction-capable driver in
// use and opens, commits or rolls back one transaction on each of them
// together (a backup run brackets each batch of actions this way, so a
// catalogue is written in large transactions).
//
// - registerDriver keeps a driver only when its capabilities support
//   transactions; a driver registered twice gets two transactions.
//   unregisterDriver drops every entry of that driver object.
// - begin() opens one transaction per registered driver, in registration
//   order; while transactions are open a second begin() joins them
//   (transactions do not nest). With no such driver it opens nothing.
// - commit() / rollback() end the open transactions in opening order, then
//   forget them.
// - closeAll() rolls back what is open and forgets every driver.
//
// Failures: an error of makeTransaction or of a transaction's begin()
// propagates; the transactions made so far (the failing one included) stay
// open and the next commit() or rollback() ends them. An error of one
// transaction's commit() or rollback() propagates; the transactions already
// ended are forgotten, the failing one and those after it stay open for the
// next commit() or rollback(). closeAll() tries every rollback, forgets
// everything, then rethrows the first error.
//
// Threads: every operation may be called from any thread; each takes the
// manager's mutex for its whole run, so the drivers' transaction calls are
// serialised and must not call back into the manager. Registering while
// another thread commits is safe; the drivers' own makeTransaction, begin,
// commit and rollback must be callable from the thread that calls the
// manager.

#include <list>
#include <memory>
#include <mutex>

namespace qx {
namespace drivers {

class IFileDriver;
class ITransaction;

class TransactionManager {
public:
    static TransactionManager* getInstance();

    void registerDriver(std::shared_ptr<IFileDriver> driver);
    void unregisterDriver(std::shared_ptr<IFileDriver> driver);
    void begin();
    void commit();
    void rollback();
    void closeAll();

    // Number of transactions open now (for callers that report progress and tests).
    std::size_t getOpenTransactionCount() const;

    TransactionManager(const TransactionManager&) = delete;
    TransactionManager& operator=(const TransactionManager&) = delete;

private:
    TransactionManager();
    ~TransactionManager();

    enum class Ending { Commit, Rollback };
    // Ends the open transactions in order; on an error keeps the failing one
    // and those after it, then rethrows. Requires m_mutex.
    void endAll(Ending ending);

    mutable std::mutex m_mutex;
    std::list<std::shared_ptr<IFileDriver>> m_drivers;
    std::list<std::shared_ptr<ITransaction>> m_transactions;
};

} // namespace drivers
} // namespace qx
