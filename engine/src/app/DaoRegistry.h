#pragma once
// The process-wide table of the DAOs in use, by identifier ("HPFS", "SPFS",
// "DPFS", "LHOSTPFS", ...). Whoever builds a profile's DAO set registers it
// here; the item events of a run ask it for the DAO of an item's full id to
// report the file's size. The engine's application object will own the one
// instance; until then getInstance() gives it.
//
// The instance lives until the process ends and is never destroyed, so an
// engine disposed at exit may still use it.
//
// registerDao keeps the DAO under its own identifier (getRootId), replacing
// one registered under the same identifier; an empty pointer is
// std::invalid_argument. getDao answers an empty pointer for an identifier
// that is not registered.
//
// Threads: every operation may be called from any thread; each takes the
// registry's mutex for its own run only (never a DAO's lock), so a DAO may
// be looked up while a worker holds that DAO's lock.

#include "dao/DaoId.h"
#include "dao/IDao.h"

#include <map>
#include <memory>
#include <mutex>

namespace qx {
namespace app {

class DaoRegistry {
  public:
    static DaoRegistry& getInstance();

    DaoRegistry();
    DaoRegistry(const DaoRegistry&) = delete;
    DaoRegistry& operator=(const DaoRegistry&) = delete;

    // Answers the DAO it replaced (empty when none).
    std::shared_ptr<qx::dao::IDao> registerDao(std::shared_ptr<qx::dao::IDao> dao);
    // Forgets the DAO under that identifier (nothing when none is); answers it.
    std::shared_ptr<qx::dao::IDao> unregisterDao(const qx::dao::DaoId& id);
    // Forgets this very DAO when it is the one registered under its
    // identifier (another one registered there since stays); answers it.
    std::shared_ptr<qx::dao::IDao> unregisterSame(const std::shared_ptr<qx::dao::IDao>& dao);
    std::shared_ptr<qx::dao::IDao> getDao(const qx::dao::DaoId& id) const;
    void clear();

  private:
    mutable std::mutex m_mutex;
    std::map<qx::dao::DaoId, std::shared_ptr<qx::dao::IDao>> m_daos;
};

} // namespace app
} // namespace qx
