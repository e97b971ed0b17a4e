/*
 * Checks a text by converting it to the other string type and looking for the replacement text
 * that marks a failure, then trims what passed. Validation comes first, so a caller gets either
 * trimmed text or an exception.
 */
#include "options/OptionText.h"

#include "tools/Strings.h"

#include <boost/algorithm/string/trim.hpp>

#include <stdexcept>

namespace qx {
namespace options {

namespace {
// narrow and widen answer this text (as a whole) for what they cannot convert.
const char kReplacement[] = "???";
const wchar_t kWideReplacement[] = L"???";

[[noreturn]] void refuse(const char* field)
{
    throw std::invalid_argument(std::string(field) + " is not valid Unicode text");
}
} // namespace

bool OptionText::isValid(const std::string& text)
{
    return text.find('\0') == std::string::npos &&
           (text == kReplacement || tools::widen(text) != kWideReplacement);
}

bool OptionText::isValid(const std::wstring& text)
{
    return text.find(L'\0') == std::wstring::npos &&
           (text == kWideReplacement || tools::narrow(text) != kReplacement);
}

std::string OptionText::accept(const std::string& text, const char* field)
{
    if (!isValid(text))
        refuse(field);
    return boost::algorithm::trim_copy(text);
}

std::wstring OptionText::accept(const std::wstring& text, const char* field)
{
    if (!isValid(text))
        refuse(field);
    return boost::algorithm::trim_copy(text);
}

} // namespace options
} // namespace qx
