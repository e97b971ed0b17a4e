#pragma once
// A file filter of a sync rule: a type word naming its kind and a wide value
// whose meaning depends on the kind. A filter judges an item from its
// properties (element name -> text of the item's description); it looks
// only at files, so every filter matches a folder.
// A filter is not shared between threads while it is changed; matches is
// const and may run on any thread.

#include "options/ISerializable.h"

#include <map>
#include <string>

namespace qx {
namespace options {

typedef std::map<std::wstring, std::wstring> FilterProperties;

class IFilter : public ISerializable {
public:
    ~IFilter() override = default;
    void load(const TiXmlElement& element) override = 0;
    void save(TiXmlElement& element) const override = 0;
    virtual void setValue(const std::wstring& value) = 0;
    virtual std::string getType() const = 0;
    virtual std::wstring getValue() const = 0;
    // May throw when the filter's value (or the item's property it reads)
    // cannot be read: the caller counts that as the failure of the item.
    virtual bool matches(const FilterProperties& properties) const = 0;
};

} // namespace options
} // namespace qx
