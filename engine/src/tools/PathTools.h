#pragma once
// Text operations on wide paths shared by the data-access objects, and the
// two that tie a path to the serial of the disk holding it. Only the latter
// two read anything (the drive list); the rest never touch the disk and
// never fail. Stateless; any thread.

#include <string>
#include <vector>

namespace qx {
namespace tools {

class PathTools {
public:
    PathTools() = delete;

    static std::string makeLockvaneSpecificId(const std::string& id);
    // Absolute form: "/" in front unless there is one ("" gives "/").
    static std::wstring makeOsSpecificsPath(const std::wstring& path);
    // Without its root: the first "/", or the colon of a drive letter.
    static std::wstring extractOsSpecificsPathPart(const std::wstring& path);
    // The part after the first occurrence of prefix at or after start, in
    // absolute form; "" when prefix does not occur.
    static std::wstring subPath(const std::wstring& path, const std::wstring& prefix, unsigned start);
    static std::wstring concatenatePath(const std::wstring& base, const std::wstring& item);
    // Exact prefix, else prefix when letter case is ignored.
    static bool startWith(const std::wstring& path, const std::wstring& prefix);

    // The serial of the disk holding the path (see DriveList), or "".
    static std::wstring GetDiskSerialFromPath(const std::wstring& path);
    // Where a path stored for a device may be found now: for each listed
    // drive with that serial (or the serial's text when none has it), its
    // mount path followed by the path's part inside its old volume. That
    // part is what follows the old mount: the drive letter ("C:\"),
    // "/Volumes/<name>", a listed drive other than "/", or the media roots
    // "/run/media/<user>/<name>", "/media/<user>/<name>", "/mnt/<name>".
    static std::vector<std::wstring> GetPotentialPathsWithDiskSerial(const std::wstring& serial,
                                                                     const std::wstring& path);

    static std::wstring toUpper(const std::wstring& text);
};

} // namespace tools
} // namespace qx
