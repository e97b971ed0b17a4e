/*
 * Decides from text alone which mounts are drives and what each drive is. A parsed mount table
 * goes through driveMounts(), which drops hidden, unsuitable and repeated mounts. Each entry left
 * can then go to describe() with its udev properties, which sets label, model, type, ids and file
 * system name. The tests run in a fixed order, and the earlier ones win where a drive fits
 * several.
 */
#include "platform/linux/LinuxVolumeRules.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace qx {
namespace platform {

namespace {

// Types are compared whole and case-sensitively, so a FUSE file system needs its full subtype
// here. Plain "fuse" or "fuseblk" matches neither this list nor the network one.
const char* const kPseudo[] = {"proc",      "sysfs",     "devtmpfs",   "devpts",      "cgroup",   "cgroup2",
                               "securityfs", "debugfs",  "tracefs",    "pstore",      "bpf",      "mqueue",
                               "hugetlbfs", "configfs",  "fusectl",    "autofs",      "binfmt_misc",
                               "efivarfs",  "nsfs",      "rpc_pipefs", "selinuxfs",   "squashfs", "nfsd",
                               "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "fuse.snapfuse"};

const char* const kNetwork[] = {"nfs",  "nfs4",      "cifs",          "smb3",          "smbfs",
                                "afpfs", "ncpfs",    "9p",            "ceph",          "afs",
                                "fuse.sshfs", "fuse.davfs", "davfs", "fuse.glusterfs", "glusterfs", "fuse.smbnetfs"};

// The closing slash matters: it keeps "/mnt2/disk" from passing as something below "/mnt".
const char* const kMediaRoots[] = {"/media/", "/run/media/", "/mnt/", "/Volumes/"};

bool inList(const std::string& word, const char* const* begin, const char* const* end)
{
    return std::find_if(begin, end, [&](const char* w) { return word == w; }) != end;
}

std::string lower(std::string s)
{
    // The lambda takes unsigned char because tolower() is undefined for negative values, which
    // bytes above 0x7f can be as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string value(const UdevProperties& p, const std::string& key)
{
    const UdevProperties::const_iterator it = p.find(key);
    return it == p.end() ? std::string() : it->second;
}

// The decoded *_ENC form when there is one (it keeps spaces and non-ASCII
// names that the plain form replaces by "_"), else the plain form.
std::string text(const UdevProperties& p, const std::string& key)
{
    const std::string enc = value(p, key + "_ENC");
    std::string s = enc.empty() ? value(p, key) : LinuxVolumeRules::decodeUdevText(enc);
    // Trimmed after decoding, so padding written as \x20 goes as well.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool isUsb(const UdevProperties& p)
{
    // The path test finds USB drives whose ID_BUS names another bus, for example "ata" with
    // "-usb-" in ID_PATH.
    return value(p, "ID_BUS") == "usb" || value(p, "ID_PATH").find("-usb-") != std::string::npos;
}

} // namespace

bool LinuxVolumeRules::isPseudoFileSystem(const std::string& fsType)
{
    return inList(fsType, std::begin(kPseudo), std::end(kPseudo));
}

bool LinuxVolumeRules::isNetworkFileSystem(const std::string& fsType)
{
    return inList(fsType, std::begin(kNetwork), std::end(kNetwork));
}

bool LinuxVolumeRules::isUnderMediaRoot(const std::string& mountPoint)
{
    for (const char* root : kMediaRoots) {
        const std::string r(root);
        // The size test leaves out the root itself: "/mnt/" is not below "/mnt/", but "/mnt/a" is.
        if (mountPoint.size() > r.size() && mountPoint.compare(0, r.size(), r) == 0)
            return true;
    }
    return false;
}

bool LinuxVolumeRules::isDriveMount(const MountEntry& e)
{
    if (e.root != "/" || e.mountPoint.empty() || isPseudoFileSystem(e.fsType))
        return false;
    if (isNetworkFileSystem(e.fsType))
        return true;
    // Major 0 is what the kernel gives mounts that have no block device behind them.
    if (e.source.compare(0, 5, "/dev/") == 0 && e.major != 0)
        return true;
    // What is left counts by place alone: a tmpfs on /mnt/x is a drive, the same tmpfs on /run is
    // not.
    return e.mountPoint == "/" || isUnderMediaRoot(e.mountPoint);
}

std::vector<MountEntry> LinuxVolumeRules::driveMounts(const std::vector<MountEntry>& table)
{
    // The last mount on a mount point hides the ones before it.
    std::map<std::string, std::size_t> top;
    // Later rows overwrite earlier ones, so top ends up holding the index of the visible mount for
    // each mount point.
    for (std::size_t i = 0; i < table.size(); ++i)
        top[table[i].mountPoint] = i;
    std::vector<MountEntry> drives;
    std::set<std::pair<unsigned, unsigned>> devices;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MountEntry& e = table[i];
        // This test must come before the device is noted below. If 8:1 is mounted on /mnt/a,
        // covered there by another mount, and also on /mnt/b, the covered row must not claim 8:1,
        // or /mnt/b would be dropped too.
        if (top[e.mountPoint] != i || !isDriveMount(e))
            continue;
        // Mounts with major 0 skip the duplicate test, so network shares are not folded together
        // by device number.
        if (e.major != 0 && !devices.insert(std::make_pair(e.major, e.minor)).second)
            continue;
        drives.push_back(e);
    }
    return drives;
}

VolumeType LinuxVolumeRules::typeOf(const std::string& fsType, const UdevProperties& p)
{
    // Optical media are tested first, so a DVD drive on USB is Cdrom and not Removable.
    if (value(p, "ID_CDROM") == "1" || value(p, "ID_TYPE") == "cd" || fsType == "iso9660" || fsType == "udf")
        return VolumeType::Cdrom;
    if (isNetworkFileSystem(fsType))
        return VolumeType::Remote;
    // USB goes before the bus names below. A disk with ID_BUS "ata" behind a USB path is therefore
    // Removable, not Fixed.
    if (isUsb(p))
        return VolumeType::Removable;
    const std::string bus = value(p, "ID_BUS");
    if (bus == "ata" || bus == "scsi" || bus == "nvme" || value(p, "ID_PATH").find("-nvme-") != std::string::npos)
        return VolumeType::Fixed;
    // Reached with no properties at all, or with a bus not named above.
    return VolumeType::Unknown;
}

VolumeDescription LinuxVolumeRules::describe(const MountEntry& e, const UdevProperties& p)
{
    VolumeDescription d;
    d.mountPath = e.mountPoint;
    d.label = text(p, "ID_FS_LABEL");
    d.model = text(p, "ID_MODEL");
    d.type = typeOf(e.fsType, p);
    d.serial = value(p, "ID_SERIAL_SHORT");
    if (isUsb(p)) {
        d.vendorId = hexId(value(p, "ID_VENDOR_ID"));
        d.productId = hexId(value(p, "ID_MODEL_ID"));
    }
    // FUSE and the kernel's own NTFS driver hide the file system's name;
    // udev's probe of the device knows it.
    std::string fs = lower(e.fsType);
    const std::string probed = lower(value(p, "ID_FS_TYPE"));
    // A "fuseblk" mount probed as "exfat" becomes "exfat". With no probe result "fuseblk" stays as
    // it is, while "ntfs3" still turns into "ntfs" below.
    if ((fs == "fuseblk" || fs == "ntfs3") && !probed.empty())
        fs = probed;
    if (fs == "ntfs3")
        fs = "ntfs";
    d.fileSystem = fs;
    return d;
}

UdevProperties LinuxVolumeRules::parseProperties(const std::string& input)
{
    UdevProperties props;
    std::istringstream lines(input);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 3, "E: ") == 0)
            line.erase(0, 3);
        const std::string::size_type eq = line.find('=');
        // Lines without a key are dropped, among them those of the full form that hold no "=".
        if (eq == std::string::npos || eq == 0)
            continue;
        // Split at the first "=", so a value may contain more of them. A repeated key keeps its
        // last value.
        props[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return props;
}

std::string LinuxVolumeRules::decodeUdevText(const std::string& s)
{
    std::string out;
    for (std::string::size_type i = 0; i < s.size(); ++i) {
        // "My\x20Disk" becomes "My Disk". A backslash without "x" and two hex digits after it is
        // copied unchanged.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            // Both characters are known to be hex digits, so stoi() cannot throw and the result is
            // at most 255.
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
            continue;
        }
        out += s[i];
    }
    return out;
}

std::string LinuxVolumeRules::hexId(const std::string& raw)
{
    std::string s = lower(raw);
    if (s.compare(0, 2, "0x") == 0)
        s.erase(0, 2);
    // One character that is not a hex digit voids the whole id, as does an empty one.
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        return std::string();
    const std::string::size_type first = s.find_first_not_of('0');
    // All zeros shrink to a single "0", which keeps an id of zero distinct from no id.
    return first == std::string::npos ? std::string("0") : s.substr(first);
}

} // namespace platform
} // namespace qx
