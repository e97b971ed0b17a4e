/*
 * Reads the text of a mountinfo table into entries, one line at a time. Each line is split at
 * white space first and its fields unescaped afterwards, so a path with an escaped space stays one
 * field. A line with too few fields or bad numbers is skipped and the rest still count.
 */
#include "platform/linux/MountInfo.h"

#include <cstdlib>
#include <sstream>

namespace qx {
namespace platform {

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

bool toInt(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Text after the digits makes the field invalid: "12a" is refused, not read as 12.
    if (*end != '\0')
        return false;
    out = static_cast<int>(v);
    return true;
}

bool parseDevice(const std::string& text, unsigned& major, unsigned& minor)
{
    const std::string::size_type colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    int a = 0, b = 0;
    // "8:17" gives major 8 and minor 17. toInt() accepts a minus sign, so negative parts are
    // refused here.
    if (!toInt(text.substr(0, colon), a) || !toInt(text.substr(colon + 1), b) || a < 0 || b < 0)
        return false;
    major = static_cast<unsigned>(a);
    minor = static_cast<unsigned>(b);
    return true;
}

} // namespace

std::string MountInfo::unescape(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (std::string::size_type i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space.
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three octal digits reach 511, more than a byte holds, so \400 and above stay as
            // written.
            if (value < 256) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<MountEntry> MountInfo::parse(const std::string& text)
{
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string word;
        while (fields >> word)
            f.push_back(word);
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::vector<std::string>::size_type dash = 6;
        // The number of optional fields varies, so the "-" is searched for from index 6. With one
        // optional field it sits at 7, the type at 8 and the source at 9.
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        // Nine is the shortest line: six fixed fields, the dash, type and source. The second test
        // catches a line with no dash, or one too near the end.
        if (f.size() < 9 || dash + 2 >= f.size())
            continue;
        MountEntry e;
        if (!toInt(f[0], e.mountId) || !toInt(f[1], e.parentId) || !parseDevice(f[2], e.major, e.minor))
            continue;
        e.root = unescape(f[3]);
        e.mountPoint = unescape(f[4]);
        e.mountOptions = f[5];
        e.fsType = unescape(f[dash + 1]);
        e.source = unescape(f[dash + 2]);
        if (dash + 3 < f.size())
            e.superOptions = f[dash + 3];
        entries.push_back(e);
    }
    return entries;
}

} // namespace platform
} // namespace qx
