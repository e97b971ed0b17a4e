#include "filedao/PartialFileName.h"

#include "tools/FileException.h"
#include "tools/FileName.h"
#include "tools/Strings.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <typeinfo>

namespace qx {
namespace filedao {

const char PartialFileName::kSuffix[] = ".qxpart";

namespace {

const std::size_t kMaxNameBytes = 255;
const std::size_t kSuffixBytes = sizeof(PartialFileName::kSuffix) - 1;
// "." before the name, "." before the digits, the digits and the suffix.
const std::size_t kFrameBytes = 1 + 1 + PartialFileName::kRandomDigits + kSuffixBytes;

std::string randomDigits()
{
    // Seeded once per thread (a random device read per name cost more than
    // a small file's copy); the clock's nanoseconds keep two processes forked
    // from one apart. The exclusive creation makes a clash harmless anyway.
    static thread_local std::mt19937_64 generator([] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }());
    const std::uint64_t value =
        generator() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    static const char hex[] = "0123456789abcdef";
    std::string digits(PartialFileName::kRandomDigits, '0');
    for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i] = hex[(value >> (4 * i)) & 0xf];
    return digits;
}

// The leading bytes of `name`, at most `limit`, never ending inside a UTF-8
// character (continuation bytes are 10xxxxxx).
std::string cutAtCharacter(const std::string& name, std::size_t limit)
{
    if (name.size() <= limit)
        return name;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80)
        --end;
    return name.substr(0, end);
}

bool isDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

namespace {

// The <name> part of a temporary made for a destination named `filename`.
std::string stemOfName(const std::string& filename)
{
    std::string name = cutAtCharacter(filename, kMaxNameBytes - kFrameBytes);
    if (name.empty())
        name = "_";
    return name;
}

std::string stemName(const boost::filesystem::path& destination)
{
    return stemOfName(destination.filename().string());
}

} // namespace

boost::filesystem::path PartialFileName::make(const boost::filesystem::path& destination)
{
    // A plain "<folder>/<name>" (every copy's) is cut at its last slash; the
    // path's own rules decide the rest.
    const std::string& whole = destination.string();
    const std::string::size_type slash = whole.rfind('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < whole.size() && whole[slash - 1] != '/' &&
        whole.compare(slash + 1, std::string::npos, ".") != 0 && whole.compare(slash + 1, std::string::npos, "..") != 0)
        return boost::filesystem::path(whole.substr(0, slash + 1) + "." + stemOfName(whole.substr(slash + 1)) + "." +
                                       randomDigits() + kSuffix);
    return destination.parent_path() / ("." + stemName(destination) + "." + randomDigits() + kSuffix);
}

boost::filesystem::path PartialFileName::stemOf(const boost::filesystem::path& destination)
{
    return destination.parent_path() / stemName(destination);
}

boost::filesystem::path PartialFileName::destinationOf(const boost::filesystem::path& leftover)
{
    if (!isLeftover(leftover))
        return boost::filesystem::path();
    const std::string name = leftover.filename().string();
    return leftover.parent_path() / name.substr(1, name.size() - kFrameBytes);
}

void PartialFileName::rethrowNamed(const boost::filesystem::path& partial,
                                   const boost::filesystem::path& destination)
{
    try {
        throw;
    } catch (const qx::tools::FileException& e) {
        // A type of its own says more than its paths: it goes on whole.
        if (typeid(e) != typeid(qx::tools::FileException))
            throw;
        std::wstring temporary, named;
        bool widened = true;
        try {
            temporary = qx::tools::widenPath(partial.string());
            named = qx::tools::widenPath(destination.string());
        } catch (const std::exception&) {
            widened = false;
        }
        std::wstring path1 = e.getPath1();
        std::wstring path2 = e.getPath2();
        if (!widened || temporary.empty() || (path1 != temporary && path2 != temporary))
            throw;
        if (path1 == temporary)
            path1 = named;
        if (path2 == temporary)
            path2 = named;
        if (path2 == path1)
            path2.clear();
        throw qx::tools::FileException(e.qx::tools::SerializableException::what(), path1, path2,
                                       e.getErrorCode());
    }
}

bool PartialFileName::isLeftover(const boost::filesystem::path& file)
{
    const std::string name = qx::tools::fileNameOf(file);
    // At least one byte of name between the leading "." and the digits' ".".
    if (name.size() < kFrameBytes + 1 || name[0] != '.')
        return false;
    if (name.compare(name.size() - kSuffixBytes, kSuffixBytes, kSuffix) != 0)
        return false;
    const std::size_t digits = name.size() - kSuffixBytes - kRandomDigits;
    for (std::size_t i = digits; i < digits + kRandomDigits; ++i) {
        if (!isDigit(name[i]))
            return false;
    }
    return name[digits - 1] == '.';
}

} // namespace filedao
} // namespace qx
