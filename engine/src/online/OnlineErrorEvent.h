#pragma once
// "online_backup_error": an error of the online side, for the GUI. save
// writes one child "error" whose attribute "type" is the error type and
// which holds a child "code" with the code; a derived event adds its detail
// inside that "error" element (addDetail). Part of the vocabulary the GUI
// reads; the engine does not emit it. Immutable; any thread.

#include "events/BasicEvent.h"

#include <cstdint>
#include <string>

namespace qx {
namespace online {

class OnlineErrorEvent : public events::BasicEvent {
  public:
    OnlineErrorEvent(const std::string& errorType, std::uint32_t errorCode);
    ~OnlineErrorEvent() override;

    void save(TiXmlElement& element) const override;

  protected:
    // Appends the detail of a derived event to the "error" element.
    virtual void addDetail(TiXmlElement& error) const;

  private:
    const std::string m_errorType;
    const std::uint32_t m_errorCode;
};

} // namespace online
} // namespace qx
