#include "tools/SerializableException.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace tools {

SerializableException::SerializableException(const std::string& message, int code)
    : std::runtime_error(message), m_code(code)
{
}

SerializableException::SerializableException(const std::exception& cause, int code)
    : std::runtime_error(cause.what()), m_code(code)
{
}

SerializableException::~SerializableException() = default;

int SerializableException::getErrorCode() const
{
    return m_code;
}

void SerializableException::save(TiXmlElement* element) const
{
    if (!element)
        return;
    TiXmlTools::SetElementAttribute(element, "code", getErrorCode());
    TiXmlTools::SetElementSimpleValue(element, what());
}

} // namespace tools
} // namespace qx
