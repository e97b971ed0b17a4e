#pragma once
// Every object of the backup options reads itself from, and writes itself
// into, one XML element that its caller has created and named.

class TiXmlElement;

namespace qx {
namespace options {

class ISerializable {
public:
    virtual ~ISerializable() = default;
    // Replaces the object's content with what the element says.
    virtual void load(const TiXmlElement& element) = 0;
    // Writes the object into the element and adds nothing outside it.
    virtual void save(TiXmlElement& element) const = 0;
};

} // namespace options
} // namespace qx
