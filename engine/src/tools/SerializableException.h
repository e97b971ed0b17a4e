#pragma once
// The engine's error with a numeric code (POSIX numbers with their fixed
// values on every platform, see FileException::engineCode) that can write
// itself into an XML element. It is what crosses the engine's two exception
// boundaries (action workers, exported functions) in a known form.
// Thread: an exception object belongs to the thread that caught it.

#include <stdexcept>
#include <string>

class TiXmlElement;

namespace qx {
namespace tools {

class SerializableException : public std::runtime_error {
  public:
    SerializableException(const std::string& message, int code);
    SerializableException(const std::exception& cause, int code);
    ~SerializableException() override;

    virtual int getErrorCode() const;
    // Writes the attribute "code", then the text of what() as the element's
    // last child. Both reads are virtual so a derived what() is written.
    virtual void save(TiXmlElement* element) const;

  private:
    int m_code;
};

} // namespace tools
} // namespace qx
