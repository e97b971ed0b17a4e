#pragma once
// The identity of this computer for the current user: "<login>@<serial>".
// Profiles store it and compare it with the current one, so it must be the
// same text on every call and in every process of the same user on the same
// computer. The serial is a keyed hash (HMAC-SHA-256) of the system's machine
// identifier, so the raw identifier never leaves the engine.
//
// An instance caches the first identity it computes, under its own mutex, so
// two first callers compute once and see the same text. "INVALID_ID" (bytes
// that are not UTF-8 text) is answered but not cached.

#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace platform {
class HostIdentitySource;
class UserInfo;
} // namespace platform

namespace tools {

class HostIdentity {
public:
    static const wchar_t* const kInvalidId; // "INVALID_ID"

    HostIdentity(std::shared_ptr<platform::HostIdentitySource> source,
                 std::shared_ptr<platform::UserInfo> user);

    // Any thread; takes the instance's mutex for the whole computation.
    std::wstring get();

private:
    std::shared_ptr<platform::HostIdentitySource> m_source;
    std::shared_ptr<platform::UserInfo> m_user;
    std::mutex m_mutex;
    std::wstring m_cache;
};

// The process-wide identity (the platform's sources, cached for the life of
// the process).
std::wstring getMacUserIdentifier();

} // namespace tools
} // namespace qx
