/*
 * Ends a read of listed items through the event queue handed to the base class, so listeners hear
 * the end after whatever was queued earlier.
 */
#include "app/ReadItemsEndAction.h"

#include "app/ReadItemsEndEvent.h"
#include "events/EventQueue.h"

namespace qx {
namespace app {

ReadItemsEndAction::ReadItemsEndAction(const std::shared_ptr<events::EventQueue>& eventQueue)
    : AbstractReadItemAction(eventQueue)
{
}

ReadItemsEndAction::~ReadItemsEndAction() = default;

void ReadItemsEndAction::execute()
{
    eventQueue()->push(std::make_shared<ReadItemsEndEvent>(std::string()));
}

} // namespace app
} // namespace qx
