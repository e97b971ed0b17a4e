#pragma once
// Path texts of the backup device: where a path lies relative to a root
// folder, by whole components and with letter case counting (on the device,
// "/V/FILES2" is not below "/V/FILES", nor is "/v/files/x"). Pure functions
// of their arguments; any thread.

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace qx {
namespace diskfiledao {

class DevicePaths {
  public:
    typedef boost::filesystem::path path;

    DevicePaths() = delete;

    // The root's text without the separators at its end ("/" stays "/").
    static std::string rootText(const path& root);
    // Whether the path is the root or lies below it. An empty root holds
    // nothing.
    static bool isUnder(const path& file, const path& root);
    // What follows the root in the path, beginning with "/" ("/" for the
    // root itself); the empty path when the path is not under the root.
    static path below(const path& file, const path& root);
    // The names of the path's components below the root, in order, "."
    // left out; false (and `elements` as far as they were read) when one is
    // "..", which could lead out of the root.
    static bool elementsBelow(const path& file, const path& root, std::vector<std::string>& elements);
    // The path with its root replaced by another: newRoot followed by
    // below(file, root); the path unchanged when it is not under the root.
    static path moveUnder(const path& file, const path& root, const path& newRoot);
};

} // namespace diskfiledao
} // namespace qx
