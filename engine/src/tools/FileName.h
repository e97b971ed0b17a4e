#pragma once
// The last element of a path as boost::filesystem's filename() gives it,
// without that function's parse of the whole path: a walk asks it several
// times of every entry it lists. An absolute path that ends with a name
// ("/a/b") is cut at its last "/"; any other form (a root name, a "/" at
// the end, a relative path) is left to filename() itself, so the answer is
// always filename()'s. Pure; any thread.

#include <boost/filesystem/path.hpp>

#include <string>

namespace qx {
namespace tools {

inline std::string fileNameOf(const boost::filesystem::path& p)
{
    const std::string& text = p.native();
    if (text.size() >= 2 && text[0] == '/' && text[1] != '/' && text.back() != '/')
        return text.substr(text.rfind('/') + 1);
    return p.filename().string();
}

} // namespace tools
} // namespace qx
