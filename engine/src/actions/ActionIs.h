#pragma once
// The predicate with which the queued actions of one kind are cancelled
// (ActionQueue::remove_if): true for an action whose dynamic type is T or
// derives from T, false otherwise and for an empty pointer.

#include "actions/IAction.h"

#include <memory>

namespace qx {
namespace actions {

template <class T> struct ActionIs {
    bool operator()(const std::shared_ptr<IAction>& action) const
    {
        return dynamic_cast<const T*>(action.get()) != nullptr;
    }
};

} // namespace actions
} // namespace qx
