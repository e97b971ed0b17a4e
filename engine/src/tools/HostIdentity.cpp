#include "tools/HostIdentity.h"

#include "dbg/Log.h"
#include "platform/Env.h"
#include "platform/HostIdentitySource.h"
#include "platform/UserInfo.h"
#include "tools/Strings.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace qx {
namespace tools {

namespace {

// Makes the hash ours: other programs that hash the same machine identifier
// get other values, and ours cannot be turned back into the identifier.
const char kIdentityKey[] = "qxBackup host identity";

bool isText(const std::string& bytes)
{
    return bytes.find('\0') == std::string::npos && (widen(bytes) != L"???" || bytes == "???");
}

std::string serialOf(const std::string& machineId)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), kIdentityKey, sizeof(kIdentityKey) - 1,
              reinterpret_cast<const unsigned char*>(machineId.data()), machineId.size(), mac, &len))
        return std::string();
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // 128 bits are plenty to tell computers apart.
    for (unsigned int i = 0; i < len && i < 16; ++i) {
        out += hex[mac[i] >> 4];
        out += hex[mac[i] & 15];
    }
    return out;
}

} // namespace

const wchar_t* const HostIdentity::kInvalidId = L"INVALID_ID";

HostIdentity::HostIdentity(std::shared_ptr<platform::HostIdentitySource> source,
                           std::shared_ptr<platform::UserInfo> user)
    : m_source(std::move(source)), m_user(std::move(user))
{
}

std::wstring HostIdentity::get()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_cache.empty())
        return m_cache;
    // Traced only when the identity is worked out, not for every cached answer.
    QX_LOG_FUNCTION(log);
    std::string id;
    if (m_source->readMachineId(id) != 0 || id.empty()) {
        // No machine identifier: the host name is the next stable thing.
        id = "host:" + m_source->hostName();
    }
    const std::string login = m_user->loginName();
    if (!isText(id) || !isText(login))
        return kInvalidId;
    m_cache = widen(login + "@" + serialOf(id));
    return m_cache;
}

std::wstring getMacUserIdentifier()
{
    static HostIdentity identity(platform::Env::hostIdentitySource(), platform::Env::userInfo());
    return identity.get();
}

} // namespace tools
} // namespace qx
