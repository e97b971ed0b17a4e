/*
 * Checks the Linux rules for drives on text alone, so no device, mount or udev service is needed.
 * Recorded tables and property lists are read from the fixture folder, and short cases are written
 * in place. The main path goes from the mount table through MountInfo::parse to driveMounts, which
 * picks the mounts that count as drives, and on to describe, which joins a mount with its udev
 * properties. The parser for the user's folders is checked separately.
 */
#include "platform/linux/LinuxVolumeRules.h"
#include "platform/linux/MountInfo.h"
#include "platform/linux/XdgUserDirs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace qx::platform;

namespace {

// A missing file gives an empty text, which fails the test under the fixture's name; the caller
// still goes on with that empty text.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(QX_FIXTURES_DIR) + "/volumes/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// Returns the first match, or null. The pointer leads into the caller's vector, so that vector
// must be a named one that outlives it.
const MountEntry* find(const std::vector<MountEntry>& entries, const std::string& mountPoint)
{
    for (const MountEntry& e : entries)
        if (e.mountPoint == mountPoint)
            return &e;
    return nullptr;
}

} // namespace

TEST(MountInfo, UnescapesTheKernelsOctalEscapes)
{
    // An escape is a backslash and three octal digits: \040 is 4*8 = 32, a space, and \303\251
    // gives the bytes 0xC3 0xA9. In "\089" the 8 is no octal digit, so the text stays as it is.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/media/a/MY\\040KEY", "/media/a/MY KEY"},
        {"tab\\011x", "tab\tx"},
        {"new\\012line", "new\nline"},
        {"back\\134slash", "back\\slash"},
        {"\\303\\251t\\303\\251", "\xc3\xa9t\xc3\xa9"}, // bytes of UTF-8 pass through
        {"short\\04", "short\\04"},                   // not three digits: kept
        {"not\\089octal", "not\\089octal"},
        {"trailing\\", "trailing\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountInfo::unescape(c.in), c.out) << c.in;
}

TEST(MountInfo, ParsesRecordedTable)
{
    const std::vector<MountEntry> entries = MountInfo::parse(fixture("mountinfo.txt"));
    ASSERT_EQ(entries.size(), 21u); // the malformed last line is skipped

    const MountEntry* root = find(entries, "/");
    // Stops the test on null, before the pointer is used below.
    ASSERT_TRUE(root);
    EXPECT_EQ(root->mountId, 22);
    EXPECT_EQ(root->major, 259u);
    EXPECT_EQ(root->minor, 2u);
    EXPECT_EQ(root->fsType, "ext4");
    EXPECT_EQ(root->source, "/dev/nvme0n1p2");
    EXPECT_EQ(root->superOptions, "rw,errors=remount-ro");

    const MountEntry* key = find(entries, "/media/alice/MY KEY");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->fsType, "vfat");
    EXPECT_EQ(key->source, "/dev/sdb1");
    // Found by its plain path, with a real tab and backslash, so parse must already have undone
    // the escapes.
    EXPECT_TRUE(find(entries, "/media/alice/tab\tand\\back"));

    const MountEntry* bind = find(entries, "/srv/shared");
    ASSERT_TRUE(bind);
    // For a bind mount, root is the folder inside the file system that is shown at the mount
    // point. It is what tells a bind of a sub-folder from a mount of the whole.
    EXPECT_EQ(bind->root, "/alice/shared");
    const MountEntry* share = find(entries, "/mnt/share");
    ASSERT_TRUE(share);
    // A network share has no device node; its source is kept as the server wrote it in the table.
    EXPECT_EQ(share->source, "//nas/backup");
}

TEST(LinuxVolumeRules, DriveMountsOfRecordedTable)
{
    std::vector<std::string> paths;
    for (const MountEntry& e : LinuxVolumeRules::driveMounts(MountInfo::parse(fixture("mountinfo.txt"))))
        paths.push_back(e.mountPoint);
    // Left out: pseudo file systems, /run and /run/user tmpfs, /tmp/scratch
    // (tmpfs outside a media root), the snap image, the bind of a sub-folder
    // (/srv/shared), the second mount of /home's device (/mnt/home-again), and
    // the hidden first mount on /media/alice/old.
    const std::vector<std::string> expected = {"/",          "/boot/efi",           "/home",
                                               "/media/alice/MY KEY", "/mnt/share", "/media/alice/RAM",
                                               "/media/alice/tab\tand\\back", "/media/alice/old"};
    // Compares the order too, which the look at the last drive below relies on.
    EXPECT_EQ(paths, expected);
    const std::vector<MountEntry> drives = LinuxVolumeRules::driveMounts(MountInfo::parse(fixture("mountinfo.txt")));
    EXPECT_EQ(drives.back().fsType, "fuseblk"); // the mount in sight on /media/alice/old
}

TEST(LinuxVolumeRules, DescribesDevicesFromUdevProperties)
{
    const std::vector<MountEntry> drives = LinuxVolumeRules::driveMounts(MountInfo::parse(fixture("mountinfo.txt")));
    // The third row is mounted as "fuseblk" yet described as "ntfs": the file system udev names
    // goes before the mount's own type. The last two rows have no properties, so the type follows
    // from the file system alone: cifs is remote, while tmpfs says nothing and stays unknown.
    const struct {
        const char* mountPoint;
        const char* properties; // fixture file, or "" for none
        VolumeType type;
        const char* label;
        const char* model;
        const char* serial;
        const char* vid;
        const char* pid;
        const char* fileSystem;
    } cases[] = {
        {"/media/alice/MY KEY", "udev-usb-stick.txt", VolumeType::Removable, "MY KEY", "Cruzer Blade",
         "4C530001230521117022", "781", "5567", "vfat"},
        {"/home", "udev-nvme.txt", VolumeType::Fixed, "", "Samsung SSD 970 EVO Plus 1TB", "S4EWNX0R123456", "", "",
         "ext4"},
        {"/media/alice/old", "udev-ntfs-usb-disk.txt", VolumeType::Removable, "Elements", "Elements_25A2",
         "575836314134334C30303030", "1058", "25a2", "ntfs"},
        {"/mnt/share", "", VolumeType::Remote, "", "", "", "", "", "cifs"},
        {"/media/alice/RAM", "", VolumeType::Unknown, "", "", "", "", "", "tmpfs"},
    };
    for (const auto& c : cases) {
        // Searched among the drive mounts, not the whole table, so each case also needs its mount
        // to have passed driveMounts.
        const MountEntry* e = nullptr;
        for (const MountEntry& m : drives)
            if (m.mountPoint == c.mountPoint)
                e = &m;
        ASSERT_TRUE(e) << c.mountPoint;
        // An empty name must not reach fixture(), which would fail the test for want of text; such
        // a case gets an empty property set.
        const UdevProperties props =
            c.properties[0] ? LinuxVolumeRules::parseProperties(fixture(c.properties)) : UdevProperties();
        const VolumeDescription d = LinuxVolumeRules::describe(*e, props);
        EXPECT_EQ(d.mountPath, c.mountPoint);
        EXPECT_EQ(d.type, c.type) << c.mountPoint;
        EXPECT_EQ(d.label, c.label) << c.mountPoint;
        EXPECT_EQ(d.model, c.model) << c.mountPoint;
        EXPECT_EQ(d.serial, c.serial) << c.mountPoint;
        EXPECT_EQ(d.vendorId, c.vid) << c.mountPoint;
        EXPECT_EQ(d.productId, c.pid) << c.mountPoint;
        EXPECT_EQ(d.fileSystem, c.fileSystem) << c.mountPoint;
    }
}

TEST(LinuxVolumeRules, DriveTypeByBusAndFileSystem)
{
    // Optical file systems are decided first, even on a USB bus. A "scsi" bus is fixed unless
    // ID_PATH shows a usb link, as in the fifth row. Without ID_BUS the path can still decide, as
    // for nvme, and a bus the rules do not place, such as ieee1394, gives Unknown rather than a
    // guess.
    const struct {
        const char* fsType;
        const char* properties;
        VolumeType type;
    } cases[] = {
        {"udf", "ID_BUS=ata\nID_CDROM=1\n", VolumeType::Cdrom},
        {"iso9660", "ID_BUS=usb\n", VolumeType::Cdrom}, // optical media whatever the bus
        {"iso9660", "", VolumeType::Cdrom},
        {"vfat", "ID_BUS=usb\n", VolumeType::Removable},
        {"vfat", "ID_BUS=scsi\nID_PATH=pci-0000:00:14.0-usb-0:3:1.0-scsi-0:0:0:0\n", VolumeType::Removable},
        {"ext4", "ID_BUS=ata\n", VolumeType::Fixed},
        {"ext4", "ID_BUS=scsi\n", VolumeType::Fixed},
        {"ext4", "ID_BUS=nvme\n", VolumeType::Fixed},
        {"ext4", "ID_PATH=pci-0000:3d:00.0-nvme-1\n", VolumeType::Fixed},
        {"nfs4", "", VolumeType::Remote},
        {"fuse.sshfs", "", VolumeType::Remote},
        {"ext4", "ID_BUS=ieee1394\n", VolumeType::Unknown},
        {"ext4", "", VolumeType::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxVolumeRules::typeOf(c.fsType, LinuxVolumeRules::parseProperties(c.properties)), c.type)
            << c.fsType << " / " << c.properties;
}

TEST(LinuxVolumeRules, UsbIdsAreLowercaseHexWithoutLeadingZeros)
{
    // "0A5C" loses its leading zero and becomes "a5c", and a "0x" prefix goes as well. "0000"
    // keeps one digit, so a zero id differs from a missing one. Text that is not hex gives the
    // same empty result as no id.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"0781", "781"}, {"0A5C", "a5c"}, {"0x1058", "1058"}, {"0000", "0"}, {"", ""}, {"zz", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(LinuxVolumeRules::hexId(c.in), c.out) << c.in;
}

TEST(XdgUserDirs, ReadsRecordedFile)
{
    // The second argument is the home folder that entries relative to it are completed with.
    // Below, at() throws on a missing key, which fails the test.
    const std::map<std::string, std::string> dirs = XdgUserDirs::parse(fixture("user-dirs.dirs"), "/home/alice");
    EXPECT_EQ(dirs.at("XDG_DESKTOP_DIR"), "/home/alice/Bureau");
    EXPECT_EQ(dirs.at("XDG_DOCUMENTS_DIR"), "/home/alice/Documents");
    // This folder lies outside the home folder, so its absolute path is kept unchanged.
    EXPECT_EQ(dirs.at("XDG_PICTURES_DIR"), "/srv/photos/alice");
    EXPECT_EQ(dirs.at("XDG_VIDEOS_DIR"), "/home/alice/Vid\xc3\xa9os");
    // Uses count() because at() would throw for the key that is expected to be absent.
    EXPECT_EQ(dirs.count("XDG_MUSIC_DIR"), 0u); // set to the home folder: no music folder
}
