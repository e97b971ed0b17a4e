#pragma once
// "read_item_info": one batch of a read of items: a child element "items"
// holding one "item" element per item as its DAO describes it, then the
// attribute "parentId" (see ReadItemsBeginEvent). The element is copied when
// the event is made, so later changes of the caller's element do not reach
// it.

#include "events/BasicEvent.h"

#include <tinyxml.h>

#include <string>

namespace qx {
namespace app {

class ReadItemsInfoEvent : public events::BasicEvent {
  public:
    ReadItemsInfoEvent(const TiXmlElement& items, const std::string& parentId);
    ~ReadItemsInfoEvent() override;

    const std::string& getParentId() const { return m_parentId; }
    void save(TiXmlElement& element) const override;

  private:
    TiXmlElement m_items;
    std::string m_parentId;
};

} // namespace app
} // namespace qx
