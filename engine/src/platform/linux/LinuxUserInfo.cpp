/*
 * Answers who the user is and where their files belong. The login name comes from the password
 * database before the environment, the home folder the other way round, and the support folder is
 * built on the home folder. Anything that cannot be found comes back as an empty string.
 */
#include "platform/linux/LinuxUserInfo.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qx {
namespace platform {

namespace {

bool passwordEntry(std::string& name, std::string& home)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    // A zero result with found still null means the user id has no entry. The strings in pw point
    // into buf, so they are copied out before it goes.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found)
        return false;
    name = pw.pw_name ? pw.pw_name : "";
    home = pw.pw_dir ? pw.pw_dir : "";
    return true;
}

} // namespace

std::string LinuxUserInfo::loginName()
{
    std::string name, home;
    if (passwordEntry(name, home) && !name.empty())
        return name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string LinuxUserInfo::homeFolder()
{
    if (const char* home = std::getenv("HOME"))
        return home;
    std::string name, home;
    return passwordEntry(name, home) ? home : std::string();
}

std::string LinuxUserInfo::applicationSupportFolder()
{
    const std::string home = homeFolder();
    if (home.empty())
        return std::string();
    return (home.back() == '/' ? home : home + "/") + "Library/Application Support";
}

std::string LinuxUserInfo::computerName()
{
    char buf[256];
    if (::gethostname(buf, sizeof(buf)) != 0)
        return std::string();
    if (::memchr(buf, '\0', sizeof(buf)) == nullptr)
        return std::string(); // cut off: no complete name
    return buf;
}

} // namespace platform
} // namespace qx
