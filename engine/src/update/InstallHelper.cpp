/*
 * Decides whether one bundle may be installed over another and, if so, has BundleSwap do it. main
 * takes the caller's user id from the environment and the two paths from the arguments, and passes
 * them to check. check first compares the paths as text, then looks at the file system, and
 * returns the first reason against the request. Only an empty reason lets main go on to the copy.
 */
#include "update/InstallHelper.h"

#include "tools/Strings.h"
#include "update/BundleSwap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sys/stat.h>

#ifndef QX_INSTALL_HELPER_PROGRAM
#define QX_INSTALL_HELPER_PROGRAM "/usr/libexec/qxbackup/qxbackup-install-helper"
#endif
#ifndef QX_INSTALL_ROOT
#define QX_INSTALL_ROOT "/opt"
#endif
// The product line's bundles, separated by ";".
#ifndef QX_INSTALL_BUNDLE_NAMES
#define QX_INSTALL_BUNDLE_NAMES "MorvaneBackup.app;Morvane_Backup_Manager.app"
#endif

namespace qx {
namespace update {

// These values are fixed when the program is built; neither the arguments nor the environment can
// move the install root.
const char* const InstallHelper::kPolkitAction = "org.morvane.backup.install-update";
const char* const InstallHelper::kProgram = QX_INSTALL_HELPER_PROGRAM;
const char* const InstallHelper::kInstallRoot = QX_INSTALL_ROOT;
const char* const InstallHelper::kPkexec = "/usr/bin/pkexec";

namespace {

// The elements of an absolute path; false for a relative path or one with
// ".", ".." or empty elements (a trailing "/" included).
bool elementsOf(const std::string& path, std::vector<std::string>& out)
{
    out.clear();
    // The shortest path accepted has two characters, such as "/a", so "/" alone is refused; 4096
    // characters are still accepted.
    if (path.size() < 2 || path[0] != '/' || path.size() > 4096)
        return false;
    std::size_t at = 1;
    for (;;) {
        const std::size_t slash = path.find('/', at);
        const std::string e = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        // "/opt/" gives "opt" and then an empty element after the last slash, so it is refused, as
        // is "/opt//a".
        if (e.empty() || e == "." || e == "..")
            return false;
        out.push_back(e);
        if (slash == std::string::npos)
            return true;
        at = slash + 1;
    }
}

// Every element from "/" down to the whole path exists and is no link; the
// last one may be missing when `lastMayMiss`. `st` receives the last one's.
std::string walk(const std::vector<std::string>& elements, bool lastMayMiss, struct stat& st, bool& missing)
{
    std::string path;
    missing = false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        path += "/" + elements[i];
        // lstat describes a link itself instead of its target; with stat the link test below could
        // never succeed.
        if (::lstat(path.c_str(), &st) != 0) {
            // Only a missing last element is tolerated. A missing parent, or another error such as
            // a denied permission, is a refusal.
            if (errno == ENOENT && lastMayMiss && i + 1 == elements.size()) {
                missing = true;
                return "";
            }
            return "cannot read " + path;
        }
        if (S_ISLNK(st.st_mode))
            return "symbolic link in path: " + path;
        // This holds for the last element too, so an accepted path that exists is a folder.
        if (!S_ISDIR(st.st_mode))
            return "not a folder: " + path;
    }
    return "";
}

} // namespace

std::vector<std::string> InstallHelper::bundleNames()
{
    std::vector<std::string> names;
    const std::string all = QX_INSTALL_BUNDLE_NAMES;
    for (std::size_t at = 0; at <= all.size();) {
        // Without a further ";" the end is the length of the text. "A;B" gives "A" with end 1,
        // then "B" with end 3, and at becomes 4, which ends the loop. Empty pieces are skipped.
        const std::size_t end = std::min(all.find(';', at), all.size());
        if (end > at)
            names.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

std::string InstallHelper::check(const std::string& installRoot, const std::vector<std::string>& names,
                                 const std::string& source, const std::string& target, uid_t caller)
{
    std::vector<std::string> root, from, to;
    if (!elementsOf(installRoot, root))
        return "bad install root";
    if (!elementsOf(source, from))
        return "bad path of the new bundle";
    if (!elementsOf(target, to))
        return "bad path of the installed bundle";
    // Comparing whole elements keeps "/optional/X.app" from passing as below "/opt", which a
    // comparison of text prefixes would allow. The target needs at least one element more than the
    // root, so the root itself is refused.
    if (to.size() <= root.size() || !std::equal(root.begin(), root.end(), to.begin()))
        return "not below the install root";
    bool named = false;
    for (const std::string& n : names)
        named = named || to.back() == n;
    if (!named)
        return "not the application's bundle name";
    if (from.back() != to.back())
        return "the new bundle has another name";
    struct stat st;
    bool missing = false;
    // The target begins with the root's elements, so this walk covers the root as well. The last
    // element may be missing, as in a first installation.
    std::string why = walk(to, true, st, missing);
    if (!why.empty())
        return why;
    why = walk(from, false, st, missing);
    if (!why.empty())
        return why;
    // st now describes the new bundle, because the second walk overwrote what the first left
    // there; swapping the walks would test the wrong owner.
    if (st.st_uid != caller)
        return "the new bundle does not belong to the caller";
    return "";
}

int InstallHelper::main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "helper") << " <new bundle> <installed bundle>\n";
        return kRefused;
    }
    const char* uidText = std::getenv("PKEXEC_UID");
    char* end = nullptr;
    const unsigned long uid = uidText && *uidText ? std::strtoul(uidText, &end, 10) : 0;
    // end is set only when strtoul ran, so the tests for a missing or empty text must come before
    // it is read. Text left over after the number, as in "12x", is a refusal.
    if (!uidText || !*uidText || *end != '\0') {
        std::cerr << "refused: not started through pkexec\n";
        return kRefused;
    }
    const std::string source = argv[1];
    const std::string target = argv[2];
    const std::string why = check(kInstallRoot, bundleNames(), source, target, static_cast<uid_t>(uid));
    if (!why.empty()) {
        std::cerr << "refused: " << why << "\n";
        return kRefused;
    }
    const std::string name = target.substr(target.rfind('/') + 1);
    // Cuts the four characters of ".app": "MorvaneBackup.app" has 17, leaving "MorvaneBackup" and
    // the program "Contents/MacOS/MorvaneBackup". Bundle names set at build time need a suffix of
    // that length.
    const std::string shortName = name.substr(0, name.size() - 4);
    try {
        // The checks above looked at paths; the copy reads the caller's
        // folder through descriptors only and checks every item again.
        BundleSwap::installFromCaller(tools::widenPath(source), tools::widenPath(target),
                                      tools::widenPath("Contents/MacOS/" + shortName), static_cast<uid_t>(uid));
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return kFailed;
    }
    return kInstalled;
}

} // namespace update
} // namespace qx
