#pragma once
// An item whose attributes are loaded from its DAO on first use. Dao is the
// DAO interface type (the system uses qx::filedao::IFileDao).

#include "dao/DaoId.h"
#include "dao/IStateAware.h"

#include <string>

namespace qx {
namespace dao {

template <class Dao> class ILazyBusinessObject : public IStateAware {
public:
    ~ILazyBusinessObject() override = default;

    // The identifier of the item's DAO.
    virtual const DaoId& getDaoId() const = 0;
    // The DAO that made the item; it outlives the item.
    virtual Dao& getDao() const = 0;
    // The DAO identifier in UTF-8, ":" and the item id.
    virtual std::string getFullId() const = 0;
};

} // namespace dao
} // namespace qx
