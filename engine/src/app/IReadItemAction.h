#pragma once
// Marks the actions of a read of listed items (ReadItemsAction,
// ReadItemsEndAction): a new read withdraws every queued one of them
// (actions::ActionIs<IReadItemAction>).

#include "actions/IAction.h"

namespace qx {
namespace app {

class IReadItemAction : public actions::IAction {};

} // namespace app
} // namespace qx
