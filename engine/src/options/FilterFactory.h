#pragma once
// The filters this engine knows, by exact (case-sensitive) type word; any
// other word gives an UnknownFilter that keeps what it reads. Stateless.

#include "options/IFilterFactory.h"

namespace qx {
namespace options {

class FilterFactory : public IFilterFactory {
public:
    ~FilterFactory() override;
    std::shared_ptr<IFilter> newFilter(const std::string& type) override;
};

} // namespace options
} // namespace qx
