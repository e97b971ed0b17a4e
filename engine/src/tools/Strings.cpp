#include "tools/Strings.h"

#include "tools/ConvertUTF.h"
#include "tools/FileException.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

namespace qx {
namespace tools {

namespace {

const char kReplacement[] = "???";
const wchar_t kWideReplacement[] = L"???";

// Most engine strings are names and short paths: convert those on the stack
// and keep the allocator for long texts only.
const std::size_t kStackUnits = 1024;

// Worst-case sized buffer: on the stack when small enough, else on the heap.
template <typename Unit> class ScratchBuffer {
  public:
    explicit ScratchBuffer(std::size_t units)
    {
        if (units > kStackUnits) {
            m_heap.reset(new Unit[units]);
            m_data = m_heap.get();
        } else {
            m_data = m_stack;
        }
    }
    Unit* data() { return m_data; }

  private:
    Unit m_stack[kStackUnits];
    std::unique_ptr<Unit[]> m_heap;
    Unit* m_data;
};

} // namespace

std::string narrow(const std::wstring& text)
{
    // 4 bytes per character is the longest UTF-8 form; the extra byte keeps
    // room for the terminator the result is cut at.
    ScratchBuffer<QxUTF8> buffer(text.size() * 4 + 1);
    const wchar_t* source = text.data();
    QxUTF8* target = buffer.data();
    if (convertWideToUTF8(&source, source + text.size(), &target, buffer.data() + text.size() * 4,
                          strictConversion) != conversionOK)
        return kReplacement;
    const char* begin = reinterpret_cast<const char*>(buffer.data());
    const std::size_t written = static_cast<std::size_t>(target - buffer.data());
    const void* zero = std::memchr(begin, 0, written);
    return std::string(begin, zero ? static_cast<const char*>(zero) - begin : written);
}

std::wstring widen(const std::string& text)
{
    ScratchBuffer<wchar_t> buffer(text.size() + 1);
    const QxUTF8* source = reinterpret_cast<const QxUTF8*>(text.data());
    wchar_t* target = buffer.data();
    if (convertUTF8ToWide(&source, source + text.size(), &target, buffer.data() + text.size(),
                          strictConversion) != conversionOK)
        return kWideReplacement;
    const std::size_t written = static_cast<std::size_t>(target - buffer.data());
    const wchar_t* zero = std::wmemchr(buffer.data(), L'\0', written);
    return std::wstring(buffer.data(), zero ? static_cast<std::size_t>(zero - buffer.data()) : written);
}

std::string narrowPath(const std::wstring& path)
{
    const std::string out = narrow(path);
    // A path cut at an embedded U+0000 would name another file.
    if (path.find(L'\0') != std::wstring::npos || (out == kReplacement && path != kWideReplacement))
        throw FileException("The path is not valid Unicode text", path);
    return out;
}

std::wstring widenPath(const std::string& path)
{
    const std::wstring out = widen(path);
    if (path.find('\0') != std::string::npos || (out == kWideReplacement && path != kReplacement))
        throw FileException("The name is not valid UTF-8 text", std::wstring());
    return out;
}

bool isEqual(const std::wstring& a, const std::wstring& b)
{
    // Compared in canonical decomposition: two texts are canonically
    // equivalent exactly when their NFD forms are identical.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || nfd == nullptr)
        return false;
    const icu::UnicodeString ua = icu::UnicodeString::fromUTF8(narrow(a));
    const icu::UnicodeString ub = icu::UnicodeString::fromUTF8(narrow(b));
    if (ua == ub)
        return true;
    const icu::UnicodeString na = nfd->normalize(ua, status);
    const icu::UnicodeString nb = nfd->normalize(ub, status);
    return U_SUCCESS(status) && na == nb;
}

std::wstring escapeRegEx(const std::wstring& text)
{
    static const std::wstring special = L"\\.[{()*+?|^$";
    std::wstring out;
    out.reserve(text.size() * 2);
    for (wchar_t c : text) {
        if (special.find(c) != std::wstring::npos)
            out += L'\\';
        out += c;
    }
    return out;
}

namespace {
const char kHexDigits[] = "0123456789abcdef";

} // namespace

std::string intToHexaString(int value)
{
    unsigned int v = static_cast<unsigned int>(value);
    std::string out;
    do {
        out += kHexDigits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    if (out.size() < 4)
        out.append(4 - out.size(), '0');
    std::reverse(out.begin(), out.end());
    return out;
}

std::string stringToHexa(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xF];
    }
    return out;
}

std::string hexaToString(const std::string& hexa)
{
    if (hexa.size() % 2 != 0)
        return std::string();
    std::string out;
    out.reserve(hexa.size() / 2);
    for (std::size_t i = 0; i < hexa.size(); i += 2) {
        const int hi = hexDigitValue(hexa[i]);
        const int lo = hexDigitValue(hexa[i + 1]);
        if (hi < 0 || lo < 0)
            return std::string();
        out += static_cast<char>((hi << 4) | lo);
    }
    return out;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool percentDecode(const std::string& text, std::string& out, bool lenient)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int hi = text[i] == '%' && i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int lo = hi >= 0 && i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
        if (lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (text[i] != '%' || lenient) {
            out += text[i];
        } else {
            return false;
        }
    }
    return true;
}

std::string percentEncode(const std::string& bytes, PercentKeep keep)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool alphanumeric = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        const bool mark = u == '-' || u == '.' || u == '_' || u == '~';
        if (alphanumeric || (mark && keep == PercentKeep::Unreserved)) {
            out += c;
        } else {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

} // namespace tools
} // namespace qx
