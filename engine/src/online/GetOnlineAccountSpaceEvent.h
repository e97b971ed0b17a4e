#pragma once
// "online_space": the account's used and total space at the storage
// service, in bytes, as decimal texts. save writes, after the attribute
// "type", the children "usedonlinespace" and "totalonlinespace".
// Immutable; any thread.

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace online {

class GetOnlineAccountSpaceEvent : public events::BasicEvent {
  public:
    GetOnlineAccountSpaceEvent(const std::wstring& used, const std::wstring& total);
    ~GetOnlineAccountSpaceEvent() override;

    const std::wstring& getUsed() const { return m_used; }
    const std::wstring& getTotal() const { return m_total; }
    void save(TiXmlElement& element) const override;

  private:
    const std::wstring m_used;
    const std::wstring m_total;
};

} // namespace online
} // namespace qx
