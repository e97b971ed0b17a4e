#include "diskfiledao/RevisionNames.h"

#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "filedao/FileDaoTools.h"
#include "tools/FileName.h"
#include "tools/Strings.h"

namespace qx {
namespace diskfiledao {

const char RevisionNames::kFolderPostfix[] = ".~qxBackupRevisions";

std::string RevisionNames::stampOf(const std::string& name)
{
    // A point and fifteen characters at the end; anything before the point.
    if (name.size() < 16 || name[name.size() - 16] != '.')
        return std::string();
    const std::string stamp = name.substr(name.size() - 15);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const char c = stamp[i];
        if (i == 8 ? c != 'T' : (c < '0' || c > '9'))
            return std::string();
    }
    return stamp;
}

bool RevisionNames::isStamp(const std::string& text)
{
    return text.size() == 15 && stampOf("." + text) == text;
}

bool RevisionNames::endsWithIgnoringCase(const std::string& text, const std::string& suffix)
{
    return endsWithIgnoringCase(std::string_view(text), std::string_view(suffix));
}

bool RevisionNames::endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    // Byte by byte, without copies: this runs for every listed entry.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (text.size() < suffix.size())
        return false;
    const char* end = text.data() + (text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (upper(end[i]) != upper(suffix[i]))
            return false;
    return true;
}

bool RevisionNames::pathEndsWithIgnoringCase(const boost::filesystem::path& p, std::string_view suffix)
{
    // The path less its separators at the end (but "/" itself): what
    // trimmed() answers, without making it.
    const std::string& text = p.native();
    std::size_t size = text.size();
    while (size > 1 && text[size - 1] == '/')
        --size;
    return endsWithIgnoringCase(std::string_view(text.data(), size), suffix);
}

bool RevisionNames::nameEndsWithIgnoringCase(const boost::filesystem::path& p, std::string_view suffix)
{
    const std::string& text = p.native();
    // A name ends the path; a suffix without a separator that the whole path
    // ends with lies within it. Anything else is asked of the name itself.
    if (text.empty() || text.back() == '/' || suffix.find('/') != std::string_view::npos ||
        suffix.size() >= text.size())
        return endsWithIgnoringCase(std::string_view(qx::tools::fileNameOf(p)), suffix);
    const std::size_t slash = text.rfind('/');
    const std::size_t nameSize = slash == std::string::npos ? text.size() : text.size() - slash - 1;
    return nameSize >= suffix.size() && endsWithIgnoringCase(std::string_view(text), suffix);
}

const std::string& RevisionNames::currentPostfix()
{
    static const std::string postfix = qx::tools::narrow(VersionnedDeviceFileDao::s_currentPostfix);
    return postfix;
}

std::string RevisionNames::plainName(const boost::filesystem::path& copy)
{
    std::string name = qx::tools::fileNameOf(copy);
    const std::string& postfix = currentPostfix();
    if (!postfix.empty() && endsWithIgnoringCase(name, postfix))
        name.erase(name.size() - postfix.size());
    return name;
}

} // namespace diskfiledao
} // namespace qx
