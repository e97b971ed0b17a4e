#include "tools/PathTools.h"

#include "tools/DriveList.h"

#include <algorithm>
#include <cwctype>

namespace qx {
namespace tools {

namespace {

// The text after the first `components` components of path, "" when it has
// no more; only when path begins with root.
bool stripComponents(const std::wstring& path, const std::wstring& root, int components, std::wstring& rest)
{
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 || path[root.size()] != L'/')
        return false;
    std::wstring::size_type pos = root.size();
    for (int i = 0; i < components; ++i) {
        if (pos >= path.size())
            return false;
        pos = path.find(L'/', pos + 1);
        if (pos == std::wstring::npos) {
            rest.clear();
            return true;
        }
    }
    rest = path.substr(pos);
    return true;
}

} // namespace

std::string PathTools::makeLockvaneSpecificId(const std::string& id) { return id; }

std::wstring PathTools::makeOsSpecificsPath(const std::wstring& path)
{
    if (!path.empty() && path[0] == L'/')
        return path;
    return L"/" + path;
}

std::wstring PathTools::extractOsSpecificsPathPart(const std::wstring& path)
{
    if (!path.empty() && path[0] == L'/')
        return path.substr(1);
    if (path.size() >= 2 && path[1] == L':')
        return path.substr(0, 1) + path.substr(2);
    return path;
}

std::wstring PathTools::subPath(const std::wstring& path, const std::wstring& prefix, unsigned start)
{
    const std::wstring::size_type at = path.find(prefix, start);
    if (at == std::wstring::npos)
        return std::wstring();
    std::wstring rest = path.substr(at + prefix.size());
    if (!rest.empty() && rest[0] == L'/')
        rest.erase(0, 1);
    return makeOsSpecificsPath(rest);
}

std::wstring PathTools::concatenatePath(const std::wstring& base, const std::wstring& item)
{
    return base + L"/" + extractOsSpecificsPathPart(item);
}

std::wstring PathTools::toUpper(const std::wstring& text)
{
    std::wstring s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return s;
}

bool PathTools::startWith(const std::wstring& path, const std::wstring& prefix)
{
    if (path.compare(0, prefix.size(), prefix) == 0)
        return true;
    const std::wstring p = toUpper(path), q = toUpper(prefix);
    return p.compare(0, q.size(), q) == 0;
}

std::wstring PathTools::GetDiskSerialFromPath(const std::wstring& path)
{
    const std::wstring answer = DriveList::getConstNameFromMutableName(path);
    return answer != path ? answer : std::wstring();
}

std::vector<std::wstring> PathTools::GetPotentialPathsWithDiskSerial(const std::wstring& serial,
                                                                     const std::wstring& path)
{
    const std::vector<std::wstring> mounts = DriveList::getMutableNameFromConstName(serial);
    std::wstring rest = path;
    if (path.size() >= 2 && path[1] == L':') {
        rest = path.substr(std::min<std::wstring::size_type>(3, path.size()));
    } else if (path.compare(0, 9, L"/Volumes/") == 0) {
        const std::wstring::size_type slash = path.find(L'/', 10);
        rest = slash == std::wstring::npos ? std::wstring() : path.substr(slash);
    } else {
        const std::vector<LogicalDrive> drives = DriveList::getDriveNodes();
        const LogicalDrive* holder = DriveList::findHoldingDrive(drives, path);
        if (holder && holder->path != L"/")
            rest = path.substr(std::min(holder->path.size(), path.size()));
        else if (!stripComponents(path, L"/run/media", 2, rest) && !stripComponents(path, L"/media", 2, rest))
            stripComponents(path, L"/mnt", 1, rest);
    }
    std::vector<std::wstring> candidates;
    for (const std::wstring& mount : mounts)
        candidates.push_back(mount + rest);
    return candidates;
}

} // namespace tools
} // namespace qx
