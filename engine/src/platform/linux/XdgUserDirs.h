#pragma once
// The user's standard folders as xdg-user-dirs names them in
// user-dirs.dirs ($XDG_CONFIG_HOME, else $HOME/.config): lines such as
//   XDG_DESKTOP_DIR="$HOME/Bureau"
// Values are "$HOME/..." or absolute paths; a folder set to the home folder
// itself means "none" and is left out, as are lines of any other shape.
// Stateless; any thread.

#include <map>
#include <string>

namespace qx {
namespace platform {

class XdgUserDirs {
public:
    // Key ("XDG_DESKTOP_DIR") -> absolute path (UTF-8 bytes).
    static std::map<std::string, std::string> parse(const std::string& text, const std::string& home);
    // The user's file; empty when there is none.
    static std::map<std::string, std::string> load(const std::string& home);
};

} // namespace platform
} // namespace qx
