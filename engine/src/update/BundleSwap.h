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
// installFromCaller is root's copy of a folder that belongs to the user
// `caller` (the root helper): the source is read through descriptors only,
// each opened without following a link from the one above it, starting at
// "/", so nothing swapped in while the copy runs can lead it elsewhere.
// Every entry must be a plain file or a folder owned by the caller, and the
// item opened must be the one examined (same device and inode): a link, an
// entry of another owner, a device or pipe, or an entry replaced meanwhile
// fails the install ("The new bundle was refused: ...") and nothing is
// installed. The copy keeps each item's permission bits masked to 0755 (no
// set-id bit, nothing the group or others may write), so the user's files
// gain no power by it; it is written through descriptors too.
//
// Errors: tools::FileException with the engine's code (13 when the target's
// folder may not be written), std::runtime_error "The new bundle has no
// executable" for step 2. Any thread; two installs of one target must not
// run at once.

#include <string>
#include <sys/types.h>

namespace qx {
namespace update {

class BundleSwap {
  public:
    BundleSwap() = delete;

    static void install(const std::wstring& source, const std::wstring& target, const std::wstring& executable);
    static void installFromCaller(const std::wstring& source, const std::wstring& target,
                                  const std::wstring& executable, uid_t caller);
    // The hidden sibling this process copies into.
    static std::wstring temporaryPath(const std::wstring& target);

  private:
    static void install(const std::wstring& source, const std::wstring& target, const std::wstring& executable,
                        const uid_t* caller);
};

} // namespace update
} // namespace qx
