#pragma once
// One of the user's folders offered as a backup source. Plain value.

#include <string>

namespace qx {
namespace tools {

class LogicalFolder {
public:
    LogicalFolder(const std::wstring& path, const std::wstring& displayName, const std::wstring& key)
        : path(path), displayName(displayName), key(key)
    {
    }

    std::wstring path; // not checked for existence
    std::wstring displayName;
    std::wstring key; // "  myhome", " Desktop", ... (leading spaces included)
};

} // namespace tools
} // namespace qx
