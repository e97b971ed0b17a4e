#pragma once
// The properties of a profile's computer, in insertion order, at most one
// per key. The first one written ("systemDiskId" for a new profile) is how
// other code tells a profile's computer.

#include "options/HostProperty.h"
#include "options/ISerializable.h"

#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace qx {
namespace options {

class HostProperties : public ISerializable {
public:
    typedef std::list<std::shared_ptr<HostProperty>> Properties;

    HostProperties();
    ~HostProperties() override;

    // Clears, then sets every "property" child in document order: a
    // repeated key keeps its first position and its last value.
    void load(const TiXmlElement& element) override;
    // One "property" per property, in order.
    void save(TiXmlElement& element) const override;
    virtual void clear();
    // Replaces the value of the key, or appends a new property.
    virtual void setProperty(const std::string& key, const std::wstring& value);
    // The value of the key (a copy, which outlives later changes); empty
    // when there is none.
    virtual std::wstring getProperty(const std::string& key) const;
    const Properties& getProperties() const;

private:
    Properties m_properties;
    // The same properties by key, so that loading and setting take constant
    // time per property however many there are.
    std::unordered_map<std::string, std::shared_ptr<HostProperty>> m_byKey;
};

} // namespace options
} // namespace qx
