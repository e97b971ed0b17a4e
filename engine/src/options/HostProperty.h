#pragma once
// One property of the computer that owns a profile: a key and a wide value.
// Both are kept as a load would read them back (OptionText: trimmed; text
// that is not valid Unicode is refused with std::invalid_argument).

#include "options/ISerializable.h"

#include <string>

namespace qx {
namespace options {

class HostProperty : public ISerializable {
public:
    HostProperty(const std::string& key, const std::wstring& value);
    ~HostProperty() override;

    // The attribute "key" and the text, both trimmed, empty when absent.
    void load(const TiXmlElement& element) override;
    void save(TiXmlElement& element) const override;
    virtual void setValue(const std::wstring& value);
    virtual std::wstring getValue() const;
    virtual std::string getKey() const;

private:
    std::string m_key;
    std::wstring m_value;
};

} // namespace options
} // namespace qx
