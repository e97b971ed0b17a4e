/*
 * Gathers items from possibly different DAOs in one element and pushes it after the loop, so an
 * exception on one item means no event for the group.
 */
#include "app/ReadItemsAction.h"

#include "app/ReadItemsInfoEvent.h"
#include "dao/IDao.h"
#include "events/EventQueue.h"

#include <tinyxml.h>

namespace qx {
namespace app {

ReadItemsAction::ReadItemsAction(const Items& items, const std::shared_ptr<events::EventQueue>& eventQueue)
    : AbstractReadItemAction(eventQueue), m_items(items)
{
}

ReadItemsAction::~ReadItemsAction() = default;

void ReadItemsAction::execute()
{
    TiXmlElement items("items");
    for (const auto& entry : m_items) {
        // The null test comes first, as the lookup goes through the pointer.
        if (!entry.second || !entry.second->getItem(entry.first))
            continue;
        TiXmlElement* item = items.InsertEndChild(TiXmlElement("item"))->ToElement();
        entry.second->save(entry.first, *item);
    }
    eventQueue()->push(std::make_shared<ReadItemsInfoEvent>(items, std::string()));
}

} // namespace app
} // namespace qx
