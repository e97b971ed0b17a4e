/*
 * Turns the text of user-dirs.dirs into a map from key to folder. load finds and reads the file,
 * while parse does all the interpreting and touches no disk. Each line is judged alone, so one
 * that fails a test is skipped and the rest still count. Within a value the quotes come off first,
 * then the escapes, and only then is $HOME replaced.
 */
#include "platform/linux/XdgUserDirs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qx {
namespace platform {

namespace {

std::string trimmed(const std::string& s)
{
    const std::string::size_type a = s.find_first_not_of(" \t\r");
    // A blank string leaves here, before npos could enter the length arithmetic below.
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::string withoutTrailingSlash(std::string s)
{
    // Stops at one character so that "/" stays "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

std::map<std::string, std::string> XdgUserDirs::parse(const std::string& text, const std::string& home)
{
    std::map<std::string, std::string> dirs;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        const std::string::size_type eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, eq));
        std::string value = trimmed(line.substr(eq + 1));
        // The size test keeps a lone quote from passing as both the opening and the closing one.
        if (key.compare(0, 4, "XDG_") != 0 || value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        // The file's own escapes: \" and \\ (and \$ for a literal dollar).
        std::string unescaped;
        for (std::string::size_type i = 0; i < value.size(); ++i) {
            // A backslash at the very end has nothing to escape and is kept.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        std::string path;
        // The character after $HOME must be a slash or nothing, so "$HOMES/x" is not taken for a
        // path below home.
        if (unescaped.compare(0, 5, "$HOME") == 0 && (unescaped.size() == 5 || unescaped[5] == '/'))
            path = home + unescaped.substr(5);
        else if (!unescaped.empty() && unescaped[0] == '/')
            path = unescaped;
        else
            continue;
        path = withoutTrailingSlash(path);
        // Both sides lose their end slashes first, so "$HOME/" is recognised as the home folder
        // too.
        if (path == withoutTrailingSlash(home))
            continue;
        // When a key comes twice, the last value that gets this far wins.
        dirs[key] = path;
    }
    return dirs;
}

std::map<std::string, std::string> XdgUserDirs::load(const std::string& home)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = config && config[0] == '/' ? std::string(config) : home + "/.config";
    std::ifstream in(folder + "/user-dirs.dirs");
    if (!in)
        return std::map<std::string, std::string>();
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), home);
}

} // namespace platform
} // namespace qx
