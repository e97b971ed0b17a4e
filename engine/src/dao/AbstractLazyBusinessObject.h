#pragma once
// The base of every item a DAO hands out: name and id, a reference to the DAO
// and the dirty flag of lazy loading.
//
// Contract:
// - The item keeps only a reference to its DAO: the DAO must outlive every
//   item it made (DAOs own their items through their cache tree).
// - A new item is dirty. Attribute getters of derived items test isDirty();
//   when set they call getDao().updateBoFromItem(*this), then cleanDirty(),
//   then answer. A failed load leaves the item dirty. Setters never touch
//   the flag; forceDirty() makes the next attribute read load again.
// - No lock: the item is used by the thread that runs its DAO's operations,
//   under the DAO's lock, and the flag is a plain flag.
//
// Dao must declare getRootId() const -> const DaoId& (see qx::dao::IDao).

#include "dao/AbstractBusinessObject.h"
#include "dao/DaoId.h"
#include "dao/ILazyBusinessObject.h"
#include "tools/Strings.h"

#include <string>

namespace qx {
namespace dao {

template <class Dao>
class AbstractLazyBusinessObject : public AbstractBusinessObject, public ILazyBusinessObject<Dao> {
public:
    AbstractLazyBusinessObject(const std::wstring& name, Dao& dao, const std::string& id)
        : AbstractBusinessObject(name, id), m_dirty(true), m_dao(dao)
    {
    }
    ~AbstractLazyBusinessObject() override = default;

    std::string getFullId() const override
    {
        return getDaoId().fullIdPrefix() + getId();
    }
    const DaoId& getDaoId() const override { return m_dao.getRootId(); }
    Dao& getDao() const override { return m_dao; }
    void forceDirty() override { m_dirty = true; }
    virtual bool isDirty() const { return m_dirty; }
    // Const because loading happens inside const getters.
    virtual void cleanDirty() const { m_dirty = false; }

private:
    mutable bool m_dirty;
    Dao& m_dao;
};

} // namespace dao
} // namespace qx
