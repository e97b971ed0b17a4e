#pragma once
// A filter whose value is kept as written, apart from its outer white space
// (as a load reads it back); its XML is the attribute "type" and the value
// as the element's text. A type word or value that is not valid Unicode
// text is refused with std::invalid_argument (OptionText).

#include "options/IFilter.h"

namespace qx {
namespace options {

class AbstractSimpleFilter : public IFilter {
public:
    explicit AbstractSimpleFilter(const std::string& type);
    ~AbstractSimpleFilter() override;

    // Reads the attribute "type" into the type word and the text into the
    // value, both trimmed and empty when absent.
    void load(const TiXmlElement& element) override;
    void save(TiXmlElement& element) const override;
    void setValue(const std::wstring& value) override;
    std::string getType() const override;
    std::wstring getValue() const override;

    // Whether the properties describe a file: the entry "leaf" holds "true".
    static bool isLeafBO(const FilterProperties& properties);

protected:
    std::string m_type;
    std::wstring m_value;
};

} // namespace options
} // namespace qx
