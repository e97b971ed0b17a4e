#pragma once
// "read_item_end": a read of items has ended (every begin of a read of
// children gets one, also after a failure). Its attribute "parentId" is the
// full id (DAO id, ":", item id) of the folder whose children are read, or
// empty for a read of listed items.

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace app {

class ReadItemsEndEvent : public events::BasicEvent {
  public:
    explicit ReadItemsEndEvent(const std::string& parentId);
    ~ReadItemsEndEvent() override;

    const std::string& getParentId() const { return m_parentId; }
    void save(TiXmlElement& element) const override;

  private:
    std::string m_parentId;
};

} // namespace app
} // namespace qx
