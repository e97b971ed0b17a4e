#pragma once
// "EXCLUDE_EXTENSION": the opposite of its base: a file is filtered out when
// its extension is one of the filter's. A filter without extensions, and a
// file without extension, pass.

#include "options/IncludeExtensionFilter.h"

namespace qx {
namespace options {

class ExcludeExtensionFilter : public IncludeExtensionFilter {
public:
    ExcludeExtensionFilter();
    explicit ExcludeExtensionFilter(const std::wstring& value);
    ~ExcludeExtensionFilter() override;

    std::string getType() const override;
    bool matches(const FilterProperties& properties) const override;
};

} // namespace options
} // namespace qx
