#pragma once
// Makes boost::filesystem convert wide paths to and from the system's byte
// paths as UTF-8, whatever the process locale (a process started under the
// "C" locale would otherwise refuse or mangle every non-ASCII name), and
// whether or not the locale the environment names (LANG, LC_*) exists on
// this system: a missing one must not stop any path conversion.
//
// Constructing one installs the locale once per process; later constructions
// do nothing, so a path conversion running on another thread never sees the
// locale change under it. Never throws. A source file that converts paths
// during static initialisation defines one file-level static InitWpath.

namespace qx {
namespace tools {

class InitWpath {
  public:
    InitWpath();
};

} // namespace tools
} // namespace qx
