/*
 * Turns both enumerations into the words that SyncRule::save writes and SyncRule::load compares.
 */
#include "options/SyncRuleType.h"

namespace qx {
namespace options {

std::string Type2Str(SyncRuleType type)
{
    return type == MAILER ? "MAILER" : "FILE";
}

std::string LocationToString(SyncRuleLocation location)
{
    return location == ONLINE ? "ONLINE" : "LOCAL";
}

} // namespace options
} // namespace qx
