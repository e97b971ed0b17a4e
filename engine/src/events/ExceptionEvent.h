#pragma once
// The "exception" event: the report of an exception that escaped an action
// or a worker. It carries one element "exception" with the attribute "code"
// and the error text, taken as a snapshot when the event is made, so later
// changes of the exception do not reach it and save() may run any number of
// times.

#include "events/BasicEvent.h"

#include <exception>
#include <tinyxml.h>

namespace qx {
namespace tools {
class SerializableException;
}
namespace events {

class ExceptionEvent : public BasicEvent {
  public:
    static const char* const TYPE; // "exception"

    // The engine exception writes the element itself (its code and what()).
    explicit ExceptionEvent(const qx::tools::SerializableException& e);
    // Any other standard exception is reported with code 0 and its what().
    explicit ExceptionEvent(const std::exception& e);
    ~ExceptionEvent() override;

    void save(TiXmlElement& element) const override;

  private:
    TiXmlElement m_exception;
};

} // namespace events
} // namespace qx
