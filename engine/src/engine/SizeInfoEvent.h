#pragma once
// "size_estimate": the running totals of a size estimate, children "size"
// (bytes) and "count" (files), both in decimal. Immutable; any thread.

#include "events/BasicEvent.h"

#include <cstdint>

namespace qx {
namespace engine {

class SizeInfoEvent : public qx::events::BasicEvent {
  public:
    SizeInfoEvent(std::uint64_t size, std::uint64_t count);
    ~SizeInfoEvent() override;

    std::uint64_t getSize() const { return m_size; }
    std::uint64_t getCount() const { return m_count; }
    void save(TiXmlElement& element) const override;

  private:
    const std::uint64_t m_size;
    const std::uint64_t m_count;
};

} // namespace engine
} // namespace qx
