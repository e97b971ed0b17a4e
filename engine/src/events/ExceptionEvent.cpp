/*
 * Renders the exception into an element of its own at construction; save() then only appends that
 * element after the base's content.
 */
#include "events/ExceptionEvent.h"

#include "tools/SerializableException.h"

namespace qx {
namespace events {

const char* const ExceptionEvent::TYPE = "exception";

ExceptionEvent::ExceptionEvent(const qx::tools::SerializableException& e)
    : BasicEvent(TYPE), m_exception("exception")
{
    e.save(&m_exception);
}

ExceptionEvent::ExceptionEvent(const std::exception& e) : BasicEvent(TYPE), m_exception("exception")
{
    qx::tools::SerializableException(e, 0).save(&m_exception);
}

ExceptionEvent::~ExceptionEvent() = default;

void ExceptionEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    // InsertEndChild adds a clone, so the member stays whole for the next save.
    element.InsertEndChild(m_exception);
}

} // namespace events
} // namespace qx
