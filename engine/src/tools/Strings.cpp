#include "tools/Strings.h"

#include "tools/FileException.h"

namespace qx {
namespace tools {

namespace {
const char kReplacement[] = "???";
}

std::string narrow(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const unsigned long c = static_cast<unsigned long>(static_cast<unsigned int>(wc));
        if (c == 0)
            break;
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return kReplacement;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring widen(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b == 0)
            break;
        int len;
        unsigned long c;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) { len = 1; c = b; }
        else if (b >= 0xC2 && b <= 0xDF) { len = 2; c = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) {
            len = 3; c = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4; c = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return L"???";
        }
        if (end - p < len)
            return L"???";
        for (int i = 1; i < len; ++i) {
            const unsigned char t = p[i];
            if (i == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF))
                return L"???";
            c = (c << 6) | (t & 0x3F);
        }
        out += static_cast<wchar_t>(c);
        p += len;
    }
    return out;
}

std::string narrowPath(const std::wstring& path)
{
    const std::string out = narrow(path);
    // A path cut at an embedded U+0000 would name another file.
    if (path.find(L'\0') != std::wstring::npos || (out == kReplacement && path != L"???"))
        throw FileException("The path is not valid Unicode text", path);
    return out;
}

std::wstring widenPath(const std::string& path)
{
    const std::wstring out = widen(path);
    if (path.find('\0') != std::string::npos || (out == L"???" && path != kReplacement))
        throw FileException("The name is not valid UTF-8 text", std::wstring());
    return out;
}

} // namespace tools
} // namespace qx
