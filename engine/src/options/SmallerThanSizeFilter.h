#pragma once
// "MAX_SIZE": a file passes when its size in bytes is strictly below the
// value. Both numbers are read as a stream reads one (leading blanks, an
// optional sign, the digits up to the first other character), so "10 MB"
// means 10.

#include "options/AbstractSimpleFilter.h"

namespace qx {
namespace options {

class SmallerThanSizeFilter : public AbstractSimpleFilter {
public:
    SmallerThanSizeFilter();
    ~SmallerThanSizeFilter() override;

    // Throws std::runtime_error "Invalid Size Filter" for a file when the
    // value or the file's size has no leading number or overflows 64 bits;
    // a broken limit never quietly lets everything through or filters it out.
    bool matches(const FilterProperties& properties) const override;
};

} // namespace options
} // namespace qx
