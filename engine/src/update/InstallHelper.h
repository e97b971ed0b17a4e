#pragma once
// The root helper of the update: the one step of an installation that needs
// the administrator's right, run as its own small program through pkexec
// (polkit action kPolkitAction, which names the program's path):
//
//     qxbackup-install-helper <new bundle> <installed bundle>
//
// It does only BundleSwap::installFromCaller of the new bundle over the
// installed one, and only after check() accepted the two paths for the user
// named by PKEXEC_UID; the copy then reads the user's folder through
// descriptors and refuses any link or item of another owner met on the way,
// so a folder swapped for a link during the copy fails it. Exit status: 0 installed, 2 refused (the reason on the
// standard error), 3 the install failed (the old version is still there).
// pkexec itself ends with 126 when the user declined and 127 when polkit
// refused or could not ask.

#include <string>
#include <sys/types.h>
#include <vector>

namespace qx {
namespace update {

class InstallHelper {
  public:
    InstallHelper() = delete;

    static const char* const kPolkitAction; // "org.morvane.backup.install-update"
    static const char* const kProgram;      // where the helper is installed
    static const char* const kInstallRoot;  // the only place it installs into
    static const char* const kPkexec;       // "/usr/bin/pkexec"
    // The bundle names it installs (the product line's, set when built).
    static std::vector<std::string> bundleNames();

    enum Status { kInstalled = 0, kRefused = 2, kFailed = 3 };

    // Empty when the request may be carried out, otherwise why not:
    // - both paths absolute, without ".", ".." or empty elements;
    // - the installed bundle lies below the install root and is named one
    //   of the bundle names; the new bundle has the same name;
    // - no element of either path is a symbolic link (the install root's
    //   own elements included), and an existing installed bundle is a
    //   folder;
    // - the new bundle is a folder owned by the caller.
    static std::string check(const std::string& installRoot, const std::vector<std::string>& names,
                             const std::string& source, const std::string& target, uid_t caller);

    // The program's body (argv as main gets it).
    static int main(int argc, char** argv);
};

} // namespace update
} // namespace qx
