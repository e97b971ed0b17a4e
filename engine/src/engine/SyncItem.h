#pragma once
// The triple one backup run works on, always in the order host (the
// computer), snapshot (the backup's mirror), device. Over IDao it holds the
// three DAOs of a run; over IFileDao the same as file DAOs (converts to the
// IDao triple slot by slot); over IBusinessObject one merged entry, the
// item of each side at one location or an empty pointer where that side has
// none. A plain value: copy freely, no lock.

#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "filedao/IFileDao.h"

#include <memory>

namespace qx {
namespace engine {

template <class T> class SyncItem {
  public:
    typedef std::shared_ptr<T> value_type;

    SyncItem() = default;
    // The one value in all three slots (the merge starts entries from the
    // empty pointer this way).
    explicit SyncItem(const value_type& all) : host(all), snapshot(all), device(all) {}
    SyncItem(const value_type& h, const value_type& s, const value_type& d) : host(h), snapshot(s), device(d) {}
    // From a triple of a derived type (file DAOs to DAOs).
    template <class U>
    SyncItem(const SyncItem<U>& other) : host(other.host), snapshot(other.snapshot), device(other.device)
    {
    }

    void setHost(const value_type& value) { host = value; }
    void setDevice(const value_type& value) { device = value; }

    value_type host;
    value_type snapshot;
    value_type device;
};

typedef SyncItem<qx::dao::IDao> DaoTriple;
typedef SyncItem<qx::filedao::IFileDao> FileDaoTriple;
typedef SyncItem<qx::dao::IBusinessObject> ItemTriple;

} // namespace engine
} // namespace qx
