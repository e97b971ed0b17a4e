#pragma once
// The simplest backup rule: one local folder included, no filter. Tests and
// benchmarks build their DAOs over it.

#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "tools/Strings.h"

#include <memory>
#include <string>

namespace qx {
namespace test {

inline std::shared_ptr<qx::options::SyncRule> ruleOver(const std::string& folder)
{
    auto rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::LOCAL);
    rule->getTargetCollection()->includeUri(qx::tools::widen(folder));
    return rule;
}

} // namespace test
} // namespace qx
