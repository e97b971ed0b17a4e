#pragma once
// Login items as XDG autostart entries: one Desktop Entry file per item in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when XDG_CONFIG_HOME is
// unset or relative). Every *.desktop file there that names a program is an
// item, listed in file-name order; ours record the application's own path
// beside the program to start, so an item of a bundle lists the bundle.
//
// A file is written whole under a temporary name in the same folder and
// renamed into place; a path holding a control character is refused rather
// than written into the entry.

#include "platform/LoginItems.h"

namespace qx {
namespace platform {

class XdgLoginItems : public LoginItems {
  public:
    int list(std::vector<LoginItem>& items) override;
    int add(const std::string& path, bool hidden, const std::string& program) override;
    int remove(size_t position) override;

    // The folder of the entries (not created).
    static std::string autostartFolder();
    // The program a login item without a named program starts: the
    // executable inside a bundle (<Name>.app/Contents/MacOS/<Name>, or the
    // only file there), else the path itself.
    static std::string programFor(const std::string& path);

  private:
    struct Entry {
        std::string file; // full path of the .desktop file
        LoginItem item;
    };
    static int entries(std::vector<Entry>& out);
};

} // namespace platform
} // namespace qx
