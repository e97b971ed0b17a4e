#pragma once
// What a sync rule backs up and where to. Both are stored as their words
// ("FILE"/"MAILER", "LOCAL"/"ONLINE"); an unknown value writes as the first.

#include <cstdint>
#include <string>

namespace qx {
namespace options {

enum SyncRuleType : std::int32_t { FILE = 0, MAILER = 1 };
enum SyncRuleLocation : std::int32_t { LOCAL = 0, ONLINE = 1 };

std::string Type2Str(SyncRuleType type);
std::string LocationToString(SyncRuleLocation location);

} // namespace options
} // namespace qx
