#pragma once

#include <string>

namespace qx {
namespace engine {

// An entry's full id kept in few bytes: its folder's part once per folder,
// its own part per entry. In "D:/a/b/f/" and "/a/b/f" the folder's part ends
// at the id's last "/" but one; the entry's name is its own part without a
// folder's closing "/".
struct CompactId {
    explicit CompactId(const std::string& id)
    {
        const std::string::size_type slash = id.size() >= 2 ? id.rfind('/', id.size() - 2) : std::string::npos;
        cut = slash == std::string::npos ? 0 : slash + 1;
        ownLength = id.size() - cut;
        nameLength = ownLength > 0 && id.back() == '/' ? ownLength - 1 : ownLength;
    }

    // The name's length in an own part kept as tail[0, ownLength).
    static std::string::size_type nameLengthOf(const std::string& tail, std::string::size_type ownLength)
    {
        return ownLength > 0 && tail[ownLength - 1] == '/' ? ownLength - 1 : ownLength;
    }

    std::string::size_type cut;        // where the id's own part starts
    std::string::size_type ownLength;  // the own part's length
    std::string::size_type nameLength; // the name's length in the own part
};

} // namespace engine
} // namespace qx
