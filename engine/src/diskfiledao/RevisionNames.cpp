#include "diskfiledao/RevisionNames.h"

#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "filedao/FileDaoTools.h"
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
    using qx::filedao::daotools::upperAZ;
    return text.size() >= suffix.size() &&
           upperAZ(text.substr(text.size() - suffix.size())) == upperAZ(suffix);
}

std::string RevisionNames::currentPostfix()
{
    return qx::tools::narrow(VersionnedDeviceFileDao::s_currentPostfix);
}

std::string RevisionNames::plainName(const boost::filesystem::path& copy)
{
    std::string name = copy.filename().string();
    const std::string postfix = currentPostfix();
    if (!postfix.empty() && endsWithIgnoringCase(name, postfix))
        name.erase(name.size() - postfix.size());
    return name;
}

} // namespace diskfiledao
} // namespace qx
