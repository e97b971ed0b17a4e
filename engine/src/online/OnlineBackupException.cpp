/*
 * Carries a service error as a message with a numeric code, and maps the service's error words to
 * those codes.
 */
#include "online/OnlineBackupException.h"

namespace qx {
namespace online {

// The full text is built here so that what() can be noexcept and return a pointer that stays valid
// while the object lives.
OnlineBackupException::OnlineBackupException(const std::string& message, int code)
    : tools::SerializableException(message, code), text_(message + "\ncode: " + std::to_string(code))
{
}

OnlineBackupException::~OnlineBackupException() = default;

const char* OnlineBackupException::what() const noexcept
{
    return text_.c_str();
}

int OnlineBackupException::codeOf(const std::string& word)
{
    static const struct {
        const char* word;
        int code;
    } words[] = {
        {"MISSING_PARAMETER", kMissingParameter},
        {"INVALID_PARAMETER", kInvalidParameter},
        {"INTERNAL_ERROR", kInternalError},
        {"ACCOUNT_ALREADY_EXISTS", kAccountAlreadyExists},
        {"ACCOUNT_DOES_NOT_EXIST", kAccountDoesNotExist},
        {"ACCOUNT_EXPIRED", kAccountExpired},
        {"WAITING_FOR_SLA", kWaitingForSla},
    };
    for (const auto& w : words)
        if (word == w.word)
            return w.code;
    // The comparison is exact, case included, so "account_expired" gives 7, not 6. No word gives
    // kUnreachable.
    return kOther;
}

} // namespace online
} // namespace qx
