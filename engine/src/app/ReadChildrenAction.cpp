/*
 * Walks the children listed by the DAO, collects them in an "items" element and hands each full
 * element to the event queue. One try block covers everything after the id lookup, with a smaller
 * one per child inside.
 */
#include "app/ReadChildrenAction.h"

#include "app/ReadItemsBeginEvent.h"
#include "app/ReadItemsEndEvent.h"
#include "app/ReadItemsInfoEvent.h"
#include "dao/IDao.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"

#include <boost/thread/thread.hpp>
#include <tinyxml.h>

#include <stdexcept>

namespace qx {
namespace app {

ReadChildrenAction::ReadChildrenAction(const std::string& id, const std::shared_ptr<dao::IDao>& dao,
                                       unsigned long itemsPerEvent,
                                       const std::shared_ptr<events::EventQueue>& eventQueue)
    : m_id(id), m_dao(dao), m_itemsPerEvent(itemsPerEvent), m_eventQueue(eventQueue)
{
    if (!m_dao || !m_eventQueue)
        throw std::invalid_argument("ReadChildrenAction: no DAO or no event queue");
}

ReadChildrenAction::~ReadChildrenAction() = default;

void ReadChildrenAction::execute()
{
    QX_LOG_FUNCTION(log);
    // Outside the try, since the catch needs the full id for its end event.
    const std::string parent = m_dao->getFullId(m_id);
    try {
        const auto children = m_dao->getChildren(m_id);
        m_eventQueue->push(std::make_shared<ReadItemsBeginEvent>(parent));
        std::unique_ptr<TiXmlElement> items(new TiXmlElement("items"));
        unsigned long count = 0;
        for (const auto& child : children) {
            // boost::thread_interrupted does not derive from std::exception, so neither catch
            // below stops it.
            boost::this_thread::interruption_point();
            if (!child)
                continue;
            const std::string id = child->getId();
            if (!m_dao->getItem(id))
                continue;
            ++count;
            try {
                // InsertEndChild returns the inserted copy, and that is what the DAO must fill.
                TiXmlElement* item = items->InsertEndChild(TiXmlElement("item"))->ToElement();
                m_dao->save(id, *item);
            } catch (const std::exception& e) {
                log << "item " << id << " written in part: " << e.what();
            }
            // count is at least 1 here, so 0 never matches. With 2 per event, 5 children go out as
            // 2, 2 and 1, and 4 as 2, 2 and none.
            if (count == m_itemsPerEvent) {
                m_eventQueue->push(std::make_shared<ReadItemsInfoEvent>(*items, parent));
                items.reset(new TiXmlElement("items"));
                count = 0;
            }
        }
        m_eventQueue->push(std::make_shared<ReadItemsInfoEvent>(*items, parent));
        m_eventQueue->push(std::make_shared<ReadItemsEndEvent>(parent));
    } catch (const std::exception& e) {
        log << e.what();
        m_eventQueue->push(std::make_shared<ReadItemsEndEvent>(parent));
    }
}

} // namespace app
} // namespace qx
