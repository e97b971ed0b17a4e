#pragma once
// "copy_info": the progress of a restore's walk, one child element "count" with the
// number of items visited so far, in decimal. Immutable; any thread.

#include "events/BasicEvent.h"

namespace qx {
namespace events {
namespace basicfs {

class CopyInfoEvent : public BasicEvent {
  public:
    explicit CopyInfoEvent(unsigned long count);
    ~CopyInfoEvent() override;

    unsigned long getCount() const { return m_count; }
    void save(TiXmlElement& element) const override;

  private:
    const unsigned long m_count;
};

} // namespace basicfs
} // namespace events
} // namespace qx
