/*
 * Decides whether a path is off limits by building a list of guarded folders and testing the given
 * path against them until one matches. Both sides pass through canonical() first, so holds() can
 * compare plain text. A given path whose canonical text comes out empty counts as protected.
 */
#include "api/ProtectedPaths.h"

#include "app/Application.h"
#include "platform/Env.h"
#include "platform/UserInfo.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>

#include <vector>

namespace qx {
namespace api {

namespace fs = boost::filesystem;

namespace {

// Canonical text; empty when the path cannot be made canonical.
std::string canonical(const fs::path& path)
{
    boost::system::error_code error;
    const fs::path absolute = fs::absolute(path);
    fs::path made = fs::weakly_canonical(absolute, error);
    if (error)
        made = absolute.lexically_normal();
    std::string text = made.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    // The loop above leaves a lone "/" as it is. A text that is just "/." is cut to nothing here,
    // and isProtectedPath answers true for that.
    if (text.size() > 1 && text.compare(text.size() - 2, 2, "/.") == 0)
        text.resize(text.size() - 2);
    return text;
}

// Whether `folder` is `inside` or holds it (whole components).
bool holds(const std::string& folder, const std::string& inside)
{
    if (folder == "/" || folder == inside)
        return true;
    // The slash test keeps whole names apart: "/srv" holds "/srv/app" because character 4 is a
    // slash, but "/srv/app" does not hold "/srv/apps", where character 8 is "s".
    return inside.size() > folder.size() && inside.compare(0, folder.size(), folder) == 0 &&
           inside[folder.size()] == '/';
}

} // namespace

bool isProtectedPath(const std::wstring& path)
{
    if (path.empty())
        return true;
    const std::string given = canonical(tools::narrowPath(path));
    if (given.empty() || given == "/")
        return true;
    std::vector<std::string> guarded;
    const std::string home = platform::Env::userInfo()->homeFolder();
    if (!home.empty())
        guarded.push_back(canonical(home));
    if (app::Application::asInstance()) {
        app::Application& application = app::Application::getInstance();
        for (const std::wstring& folder : {application.getDataPath(), application.getApplicationPath()})
            if (!folder.empty())
                guarded.push_back(canonical(tools::narrowPath(folder)));
    }
    for (const std::string& folder : guarded)
        if (!folder.empty() && holds(given, folder))
            return true;
    return false;
}

} // namespace api
} // namespace qx
