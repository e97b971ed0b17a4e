#pragma once
// Where a restore puts an item on the computer. The target is built from
// path components, never by cutting text out of a path:
// - with a destination D, on every product line but "CUBEFORGE":
//   D / the item's path below the source root S (the parent of the item
//   chosen for the restore), its last component replaced by the item's
//   name N;
// - with a destination D on the "CUBEFORGE" line: D / the item's path below
//   the DAO's root R less its first component, the last one again N;
// - with an empty destination, on every line: the original place,
//   "/" / the item's path below R, the last component N.
// The destination is taken lexically: repeated separators, "." components
// and a trailing separator change nothing; the answer is the normalised
// text ("/r/a/x.txt"), which is what events show.
//
// Confinement: every component that comes from the DAO (the item's path
// below S or R, and N) must be a plain name: not empty, not "." or "..",
// without a separator or a NUL. A path that breaks this, an item that does
// not lie below S (or R), or a file whose target would be the destination
// itself, is refused with TargetRefused before anything is written. A
// folder may map onto the destination itself.
//
// Pure functions; any thread.

#include <boost/filesystem/path.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {
namespace restore {

class RestoreTarget {
  public:
    class TargetRefused : public std::runtime_error {
      public:
        explicit TargetRefused(const std::string& why) : std::runtime_error(why) {}
    };

    RestoreTarget() = delete;

    // destination: UTF-8 text as the caller gave it; rootPath: the DAO's
    // root; uri: the item's URI widened; sourceRoot: the parent of the
    // chosen item's URI.
    static boost::filesystem::path compute(const std::string& destination, const std::wstring& rootPath,
                                           const std::wstring& uri, const std::wstring& name,
                                           const std::wstring& sourceRoot, bool cubeforge, bool folder);

    // The components of a path text (empty pieces between separators left
    // out).
    static std::vector<std::wstring> components(const std::wstring& path);
    // A name that may be joined below a folder and stays in it.
    static bool isPlainName(const std::wstring& name);
};

} // namespace restore
} // namespace qx
