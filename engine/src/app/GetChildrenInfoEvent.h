#pragma once
// "get_children_info": a copy of the element given when the event is made,
// appended as its only child.

#include "events/BasicEvent.h"

#include <tinyxml.h>

namespace qx {
namespace app {

class GetChildrenInfoEvent : public events::BasicEvent {
  public:
    explicit GetChildrenInfoEvent(const TiXmlElement& element);
    ~GetChildrenInfoEvent() override;

    void save(TiXmlElement& element) const override;

  private:
    TiXmlElement m_element;
};

} // namespace app
} // namespace qx
