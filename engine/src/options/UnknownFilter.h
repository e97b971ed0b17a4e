#pragma once
// A filter of a type word this engine does not know (or of none): it lets
// every item pass and keeps its word and value from load to save, so a
// profile written by another version loses nothing.

#include "options/AbstractSimpleFilter.h"

namespace qx {
namespace options {

class UnknownFilter : public AbstractSimpleFilter {
public:
    UnknownFilter();
    ~UnknownFilter() override;

    bool matches(const FilterProperties& properties) const override;
};

} // namespace options
} // namespace qx
