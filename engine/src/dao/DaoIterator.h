#pragma once
// The value a DAO hands out to walk its items in location order:
//
//   for (DaoIterator it = dao.begin(); it != dao.end(); ++it) use(*it);
//
// It shares its implementation (copies walk together). Using a DaoIterator
// made without an implementation is the caller's error (it throws
// std::logic_error rather than crash).

#include "dao/IBusinessObject.h"
#include "dao/IDaoIterator.h"

#include <memory>

namespace qx {
namespace dao {

class DaoIterator {
public:
    explicit DaoIterator(std::shared_ptr<IDaoIterator> implementation);

    std::shared_ptr<IDaoIterator> get() const { return m_impl; }

    std::shared_ptr<IBusinessObject> operator*() const;
    DaoIterator& operator++();
    bool operator==(const DaoIterator& other) const;
    bool operator!=(const DaoIterator& other) const { return !(*this == other); }

private:
    IDaoIterator& impl() const;

    std::shared_ptr<IDaoIterator> m_impl;
};

} // namespace dao
} // namespace qx
