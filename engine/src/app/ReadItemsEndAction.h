#pragma once
// The last action of a read of listed items: pushes "read_item_end" with an
// empty "parentId" at the back of the queue.

#include "app/AbstractReadItemAction.h"

namespace qx {
namespace app {

class ReadItemsEndAction : public AbstractReadItemAction {
  public:
    explicit ReadItemsEndAction(const std::shared_ptr<events::EventQueue>& eventQueue);
    ~ReadItemsEndAction() override;

    void execute() override;
};

} // namespace app
} // namespace qx
