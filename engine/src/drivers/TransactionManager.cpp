#include "drivers/TransactionManager.h"

#include "drivers/DriverCapabilities.h"
#include "drivers/IFileDriver.h"
#include "drivers/ITransaction.h"

#include <exception>
#include <new>

namespace qx {
namespace drivers {

TransactionManager* TransactionManager::getInstance()
{
    // Never destroyed, like the DAO registry (and, like it, kept in the
    // library's own storage): the engine's application may be disposed at the
    // process's exit, after function-local statics are gone.
    alignas(TransactionManager) static unsigned char storage[sizeof(TransactionManager)];
    static TransactionManager* const instance = new (storage) TransactionManager();
    return instance;
}

TransactionManager::TransactionManager() = default;

// The lists are released without ending anything: the engine's application
// closes the transactions before the process exits.
TransactionManager::~TransactionManager() = default;

void TransactionManager::registerDriver(std::shared_ptr<IFileDriver> driver)
{
    if (!driver)
        return;
    // Asked outside the lock: a driver may take its own locks here.
    const std::shared_ptr<DriverCapabilities> capabilities = driver->getCapabilities();
    if (!capabilities || !capabilities->isTransactionSupported())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_drivers.push_back(driver);
}

void TransactionManager::unregisterDriver(std::shared_ptr<IFileDriver> driver)
{
    // Only transaction-capable drivers were kept, so removing by identity is
    // the same as asking the capabilities again (which a driver being torn
    // down may no longer answer).
    std::lock_guard<std::mutex> lock(m_mutex);
    m_drivers.remove(driver);
}

void TransactionManager::begin()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_transactions.empty())
        return;
    for (const std::shared_ptr<IFileDriver>& driver : m_drivers) {
        const std::shared_ptr<ITransaction> transaction = driver->makeTransaction();
        if (!transaction)
            continue;
        // Listed before begin(), so a failed begin is still ended by the next commit or rollback.
        m_transactions.push_back(transaction);
        transaction->begin();
    }
}

void TransactionManager::endAll(Ending ending)
{
    while (!m_transactions.empty()) {
        const std::shared_ptr<ITransaction> transaction = m_transactions.front();
        if (ending == Ending::Commit)
            transaction->commit();
        else
            transaction->rollback();
        // Forgotten only once ended: ending it again would fail forever.
        m_transactions.pop_front();
    }
}

void TransactionManager::commit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    endAll(Ending::Commit);
}

void TransactionManager::rollback()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    endAll(Ending::Rollback);
}

void TransactionManager::closeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::exception_ptr firstError;
    for (const std::shared_ptr<ITransaction>& transaction : m_transactions) {
        try {
            transaction->rollback();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    m_transactions.clear();
    m_drivers.clear();
    if (firstError)
        std::rethrow_exception(firstError);
}

std::size_t TransactionManager::getOpenTransactionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transactions.size();
}

} // namespace drivers
} // namespace qx
