#pragma once
// "read_item_begin": a read of items begins. Its attribute "parentId" is
// the full id (DAO id, ":", item id) of the folder whose children are read,
// or empty for a read of listed items.

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace app {

class ReadItemsBeginEvent : public events::BasicEvent {
  public:
    explicit ReadItemsBeginEvent(const std::string& parentId);
    ~ReadItemsBeginEvent() override;

    const std::string& getParentId() const { return m_parentId; }
    void save(TiXmlElement& element) const override;

  private:
    std::string m_parentId;
};

} // namespace app
} // namespace qx
