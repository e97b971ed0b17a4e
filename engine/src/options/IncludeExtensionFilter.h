#pragma once
// "EXTENSION": a file passes when its extension (the text after the last
// "." of its name, in lower case) is one of the filter's extensions. The
// value is a list cut at any of "-,;|*.", each piece without its outer
// white space, kept lower case, sorted and without duplicates, and written
// back joined by ",". A value that is not valid text is refused
// (OptionText) and the filter keeps its extensions.

#include "options/IFilter.h"

#include <list>
#include <set>

namespace qx {
namespace options {

class IncludeExtensionFilter : public IFilter {
public:
    IncludeExtensionFilter();
    explicit IncludeExtensionFilter(const std::wstring& value);
    ~IncludeExtensionFilter() override;

    // Reads only the element's text; the attribute "type" is the factory's.
    void load(const TiXmlElement& element) override;
    void save(TiXmlElement& element) const override;
    void setValue(const std::wstring& value) override;
    std::string getType() const override;
    std::wstring getValue() const override;
    // A filter without extensions lets no file through.
    bool matches(const FilterProperties& properties) const override;
    virtual std::list<std::wstring> getExtensions() const;

protected:
    // The file's extension in lower-case UTF-8; false when the name is
    // absent or has no ".".
    static bool extensionOf(const FilterProperties& properties, std::string& extension);

    std::set<std::string> m_extensions;
};

} // namespace options
} // namespace qx
