#pragma once
// The implementation behind a DaoIterator: walks a DAO's items in location
// order. An iterator stands on one item or on nothing (the end).
//
// Contract for implementations:
// - operator*() answers the current item, an empty pointer at the end;
// - operator++() moves to the next item in location order (nothing at the
//   end);
// - operator==() is true when both stand on the same item object (pointer
//   identity), or both stand on nothing, so any finished walk equals end().
// Used by one thread.

#include "dao/IBusinessObject.h"

#include <memory>

namespace qx {
namespace dao {

class IDaoIterator {
public:
    virtual ~IDaoIterator() = default;
    virtual std::shared_ptr<IBusinessObject> operator*() const = 0;
    virtual IDaoIterator& operator++() = 0;
    virtual bool operator==(const IDaoIterator& other) const = 0;
};

} // namespace dao
} // namespace qx
