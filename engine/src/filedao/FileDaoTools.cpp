#include "filedao/FileDaoTools.h"

#include "drivers/DirectoryListingException.h"
#include "filedao/AbstractFileDao.h"
#include "filedao/BadFolder.h"
#include "filedao/File.h"
#include "filedao/Folder.h"
#include "filedao/RefusedItem.h"
#include "platform/Env.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "tools/FileException.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdio>
#include <typeinfo>
#include <vector>

namespace qx {
namespace filedao {
namespace daotools {

namespace {

// The length of the valid UTF-8 character at i, or 0 (overlong forms,
// surrogates and values above U+10FFFF are not valid).
std::size_t utf8Length(const std::string& s, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return c == 0 ? 0 : 1;
    std::size_t n;
    unsigned long cp;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    static const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

// The path without separators at its end ("/" stays "/").
path trimmed(const path& p)
{
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return path(text);
}

std::string leafName(const path& p)
{
    return trimmed(p).filename().string();
}

namespace {

// Whether normalise gives the text back as it is: no empty, "." or ".."
// element, no separator at its end. Every path a listing makes is so, and
// telling it costs one scan instead of a string per element.
bool isNormal(const std::string& text)
{
    if (text.empty() || text == "/")
        return true;
    if (text.back() == '/')
        return false;
    const std::size_t size = text.size();
    for (std::size_t start = text[0] == '/' ? 1 : 0; start <= size;) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = size;
        const std::size_t length = end - start;
        if (length == 0 || (text[start] == '.' && (length == 1 || (length == 2 && text[start + 1] == '.'))))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// "." elements and each "name/.." pair removed, separators single, no
// separator at the end (except for "/" itself).
std::string normalise(const std::string& text)
{
    if (isNormal(text))
        return text;
    const bool absolute = !text.empty() && text[0] == '/';
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part.empty() || part == ".") {
        } else if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part == ".." && absolute && parts.empty()) {
        } else {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        out += parts[i];
    }
    return out;
}

// Only a to z: the bytes of other characters never change, whatever the locale.
std::string upperAZ(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string idOfText(const std::string& text)
{
    std::string id = upperAZ(normalise(text));
    if (!id.empty() && id.back() != '/')
        id += '/';
    return id;
}

std::string idOfComputerPath(const std::string& text, const std::string& shown)
{
    const std::string normal = normalise(text);
    std::string::size_type from = std::string::npos;
    if (!normal.empty() && normal[0] == '/')
        from = qx::platform::Env::fileSystem()->namesIgnoreCaseFrom(normal);
    const std::string::size_type tail = from < normal.size() ? normal.size() - from : 0;
    std::string id;
    // Room for the closing slash from the start: every copied file's id is made here.
    if (shown.empty()) {
        id.reserve(normal.size() + 1);
        id = normal;
    } else {
        id = normalise(shown);
    }
    // The shown text differs from the path in its front only (a volume's
    // serial for its mount point): the names folded are the same bytes from
    // the end.
    if (tail > 0 && tail <= id.size())
        id = id.substr(0, id.size() - tail) + upperAZ(id.substr(id.size() - tail));
    if (!id.empty() && id.back() != '/')
        id += '/';
    return id;
}

bool isUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// What the user is shown for a name that is not UTF-8: its valid characters,
// and "\xHH" for every other byte.
std::string escapeName(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (n) {
            out.append(s, i, n);
            i += n;
        } else {
            const unsigned char c = static_cast<unsigned char>(s[i++]);
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// The name a folder shows for its path: the last element, or "/" for "/".
std::wstring displayName(const path& p)
{
    const path q(normalise(trimmed(p).string()));
    if (q.root_path() == q)
        return qx::tools::widen(q.string());
    return qx::tools::widen(q.filename().string());
}

const path& fullPathOf(const qx::dao::IBusinessObject& item)
{
    static const path none;
    if (const auto* file = dynamic_cast<const File*>(&item))
        return file->getFullPath();
    if (const auto* folder = dynamic_cast<const Folder*>(&item))
        return folder->getFullPath();
    return none;
}

qx::tools::FileException reasonOf(const BadFolder& bad)
{
    return qx::tools::FileException(bad.getReason(), qx::tools::widen(bad.getFullPath().string()),
                                    std::wstring(), bad.getErrorCode());
}

void refuseRefused(const std::shared_ptr<qx::dao::IBusinessObject>& target)
{
    if (const auto* refused = dynamic_cast<const RefusedItem*>(target.get()))
        throw reasonOf(*refused);
}

int codeOf(const std::exception& e)
{
    if (const auto* listing = dynamic_cast<const qx::drivers::DirectoryListingException*>(&e))
        return listing->getErrorCode();
    if (const auto* serializable = dynamic_cast<const qx::tools::SerializableException*>(&e))
        return serializable->getErrorCode();
    return qx::platform::ErrorCodes::kIo;
}

path pathOfUri(const std::wstring& uri)
{
    return path(qx::tools::narrowPath(uri));
}

const AbstractFileDao& sourceDaoOf(const std::shared_ptr<qx::dao::IBusinessObject>& source)
{
    const auto lazy = std::dynamic_pointer_cast<AbstractFileDao::LazyItem>(source);
    if (!lazy)
        throw std::bad_cast();
    return dynamic_cast<const AbstractFileDao&>(lazy->getDao());
}

namespace {

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool isLeap(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

std::string isoText(const boost::posix_time::ptime& time)
{
    if (time.is_special())
        return boost::posix_time::to_iso_string(time);
    const boost::posix_time::time_duration day = time.time_of_day();
    if (day.fractional_seconds() != 0)
        return boost::posix_time::to_iso_string(time);
    const boost::gregorian::date::ymd_type ymd = time.date().year_month_day();
    // Digits written by hand: a formatted print per time was a good part of
    // making an item (four times each). Boost's years have four digits.
    std::string text(15, 'T');
    const auto put = [&text](std::size_t at, unsigned value, std::size_t digits) {
        for (std::size_t i = digits; i-- > 0; value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, static_cast<unsigned>(ymd.year), 4);
    put(4, static_cast<unsigned>(ymd.month), 2);
    put(6, static_cast<unsigned>(ymd.day), 2);
    put(9, static_cast<unsigned>(day.hours()), 2);
    put(11, static_cast<unsigned>(day.minutes()), 2);
    put(13, static_cast<unsigned>(day.seconds()), 2);
    return text;
}

bool secondsOfIsoText(const std::string& text, long long& seconds)
{
    if (text.size() != 15 || text[8] != 'T')
        return false;
    unsigned v[15];
    for (std::size_t i = 0; i < 15; ++i) {
        if (i == 8)
            continue;
        if (text[i] < '0' || text[i] > '9')
            return false;
        v[i] = static_cast<unsigned>(text[i] - '0');
    }
    const unsigned year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const unsigned month = v[4] * 10 + v[5], day = v[6] * 10 + v[7];
    const unsigned hour = v[9] * 10 + v[10], minute = v[11] * 10 + v[12], second = v[13] * 10 + v[14];
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The years boost's calendar holds; anything else is left to boost.
    if (year < 1400 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0) || hour > 23 || minute > 59 || second > 59)
        return false;
    seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

} // namespace daotools
} // namespace filedao
} // namespace qx
