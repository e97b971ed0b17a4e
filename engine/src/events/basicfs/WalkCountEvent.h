#pragma once
// The progress of a restore's or a deletion's walk: one child element
// "count" with the number of items visited so far, in decimal. Immutable;
// any thread.

#include "events/BasicEvent.h"
#include "tools/TiXmlTools.h"

#include <string>
#include <tinyxml.h>

namespace qx {
namespace events {
namespace basicfs {

class WalkCountEvent : public BasicEvent {
  public:
    unsigned long getCount() const { return m_count; }
    void save(TiXmlElement& element) const override
    {
        BasicEvent::save(element);
        qx::tools::TiXmlTools::AddElementSimpleElementValue(&element, "count", std::to_string(m_count));
    }

  protected:
    WalkCountEvent(const char* type, unsigned long count) : BasicEvent(type), m_count(count) {}

  private:
    const unsigned long m_count;
};

} // namespace basicfs
} // namespace events
} // namespace qx
