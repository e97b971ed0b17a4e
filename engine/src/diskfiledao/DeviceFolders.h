#pragma once
// Where a backup lies on its device, and the folders its DAO may make there.
// The profile folder (the anchor) holds the roots: the mirror (FILES) and the
// revisions (.FILES). The profile store makes the profile folder; the DAO
// never does, so a device that went away (its mount point left behind as an
// empty folder of the computer's disk) never gets its folders made again on
// that disk.
//
// - make(folder): makes the missing folders of `folder` one at a time, no
//   parent made implicitly: below a root from that root down, elsewhere below
//   the profile folder from the profile folder down. A root is made only
//   while it was never seen (the first backup of the profile); the profile
//   folder is never made. When the profile folder, or a root seen before, is
//   missing (the device is gone) nothing is made and make throws
//   qx::tools::FileException "The backup device is not there any more"
//   (code 6, ErrorCodes::kNoDevice); so does a folder whose parent vanished
//   while it was made. Other failures are FileSystemTools's (28 full, 30
//   read-only, 13 access denied, ...). A folder below none of them is made
//   as FileSystemTools::create_directories makes it.
// - remember(): notes the volume that holds the profile folder now, and the
//   roots there now (a run does it when it starts; so does the constructor).
// - isGone(): whether the device is gone: the profile folder is missing, or
//   lies on another volume than the one remembered (another file system, or
//   another mount: a device unmounted, even lazily, leaves the bare mount
//   point; a device mounted there again is another mount), or a root seen
//   before is missing. Any other failure to look (no access, a busy device)
//   is not taken for a device gone.
// - isGoneAtAGlance(): the same question, asked before every write of a
//   run, at the price of one call without a path: isGone is asked only when
//   the mount table changed since it was last asked here (a device
//   unplugged, unmounted or mounted again always changes it), on the first
//   glance after remember, and at every 64th glance (a profile folder or a
//   root removed without any unmount); otherwise the device is taken as
//   there. Where the system cannot tell changes of the table, it is isGone.
//   A removal between two looks is still found by the write it fails: the
//   folders are never made again (make), and whoever sees that failure asks
//   isGone.
// - isMountTableAsLooked(): whether the mount table did not change since the
//   last look found the device there (no look at the folders).
//
// The roots seen are those found by remember, made since, or found by make.
// Any thread: the state is kept under a mutex of its own.

#include "platform/FileSystem.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <string>

namespace qx {
namespace diskfiledao {

class DeviceFolders {
  public:
    typedef boost::filesystem::path path;

    DeviceFolders(path profileFolder, std::list<path> roots);

    const path& getProfileFolder() const { return m_profileFolder; }

    void remember();
    void make(const path& folder);
    bool isGone() const;
    bool isGoneAtAGlance() const;
    // Whether the mount table is as it was when isGone last found the device
    // there (one call, no path); false when the system cannot tell.
    bool isMountTableAsLooked() const;

    // The message and code of a device gone, for whoever finds it gone.
    [[noreturn]] static void throwGone(const path& at);

  private:
    bool isSeen(const std::string& root) const;
    void markSeen(const std::string& root);

    const path m_profileFolder;
    const std::list<path> m_roots;
    bool m_identified = false;
    qx::platform::VolumeIdentity m_volume;
    mutable std::mutex m_mutex;
    std::set<std::string> m_seen;
    // The mount table's count of changes when isGone last found the device
    // there (0: look), and the glances since.
    mutable std::uint64_t m_lookedAtChanges = 0;
    mutable unsigned m_glances = 0;
};

} // namespace diskfiledao
} // namespace qx
