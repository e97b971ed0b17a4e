#pragma once
// Puts a new application bundle in place of the installed one so that a
// runnable bundle is at the target at every moment, whatever fails and even
// when the process is killed:
//   1. the source folder is copied to a hidden sibling of the target
//      (".<name>.new-<pid>" in the target's folder);
//   2. the copy is checked: it holds the executable (a regular file, not a
//      link) at the given path inside it;
//   3. the copy takes the target's place in one step (an atomic exchange of
//      the two names; a plain rename when nothing is installed yet; two
//      renames, undone on failure, where the file system cannot exchange);
//   4. only then is the old bundle, now under the hidden name, removed.
// A failure before step 3 removes the hidden copy and leaves the target as
// it was; a kill leaves the hidden copy behind, never a missing target.
//
// For a copy made by root from a user's folder, `dropSpecialModes` clears
// the set-user-id and set-group-id bits and the group's and others' write
// bits of everything copied, so the user's files gain no power by it.
//
// Errors: tools::FileException with the engine's code (13 when the target's
// folder may not be written), std::runtime_error "The new bundle has no
// executable" for step 2. Any thread; two installs of one target must not
// run at once.

#include <string>

namespace qx {
namespace update {

class BundleSwap {
  public:
    BundleSwap() = delete;

    static void install(const std::wstring& source, const std::wstring& target, const std::wstring& executable,
                        bool dropSpecialModes = false);
    // The hidden sibling this process copies into.
    static std::wstring temporaryPath(const std::wstring& target);
};

} // namespace update
} // namespace qx
