#include "app/DaoRegistry.h"

#include <new>
#include <stdexcept>

namespace qx {
namespace app {

DaoRegistry& DaoRegistry::getInstance()
{
    // Never destroyed: an engine disposed at the process's exit (a host that
    // ended without TearDown) still forgets its DAOs here, whatever static
    // was destroyed before it. It is built in the library's own storage, not
    // on the heap, so a host that unloads the library loses nothing with it.
    alignas(DaoRegistry) static unsigned char storage[sizeof(DaoRegistry)];
    static DaoRegistry* const instance = new (storage) DaoRegistry();
    return *instance;
}

DaoRegistry::DaoRegistry() = default;

std::shared_ptr<qx::dao::IDao> DaoRegistry::registerDao(std::shared_ptr<qx::dao::IDao> dao)
{
    if (!dao)
        throw std::invalid_argument("DaoRegistry: an empty DAO cannot be registered");
    const qx::dao::DaoId id = dao->getRootId();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::shared_ptr<qx::dao::IDao>& held = m_daos[id];
    held.swap(dao);
    return dao; // the replaced one, released by the caller after this lock
}

std::shared_ptr<qx::dao::IDao> DaoRegistry::unregisterDao(const qx::dao::DaoId& id)
{
    std::shared_ptr<qx::dao::IDao> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_daos.find(id);
    if (found != m_daos.end()) {
        dropped.swap(found->second); // released after the lock, with its items
        m_daos.erase(found);
    }
    return dropped;
}

std::shared_ptr<qx::dao::IDao> DaoRegistry::unregisterSame(const std::shared_ptr<qx::dao::IDao>& dao)
{
    std::shared_ptr<qx::dao::IDao> dropped;
    if (!dao)
        return dropped;
    const qx::dao::DaoId id = dao->getRootId();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_daos.find(id);
    if (found != m_daos.end() && found->second == dao) {
        dropped.swap(found->second);
        m_daos.erase(found);
    }
    return dropped;
}

std::shared_ptr<qx::dao::IDao> DaoRegistry::getDao(const qx::dao::DaoId& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_daos.find(id);
    return found == m_daos.end() ? std::shared_ptr<qx::dao::IDao>() : found->second;
}

void DaoRegistry::clear()
{
    std::map<qx::dao::DaoId, std::shared_ptr<qx::dao::IDao>> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_daos);
}

} // namespace app
} // namespace qx
