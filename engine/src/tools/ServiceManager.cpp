#include "tools/ServiceManager.h"

#include "dbg/Log.h"
#include "platform/Env.h"
#include "platform/LoginItems.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <qxBackup.h>

#include <sys/stat.h>
#include <tinyxml.h>

namespace qx {
namespace tools {

namespace {

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A file URL of the path; a folder's ends in "/".
std::string fileUrl(const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    struct stat st;
    if (url.back() != '/' && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        url += '/';
    return url;
}

int addLoginItem(const std::wstring& path, bool hidden, const std::wstring& program = std::wstring())
{
    std::string bytes;
    std::string programBytes;
    try {
        bytes = narrowPath(path);
        programBytes = narrowPath(program);
    } catch (const FileException&) {
        return platform::LoginItems::paramErr;
    }
    return platform::Env::loginItems()->add(bytes, hidden, programBytes);
}

} // namespace

ServiceManager::ServiceManager(const boost::filesystem::path& applicationPath,
                               const std::wstring& applicationName, const std::wstring& alias,
                               const std::wstring& version)
    : m_applicationPath(applicationPath), m_applicationName(applicationName), m_alias(alias),
      m_version(version)
{
}

ServiceManager::~ServiceManager() = default;

void ServiceManager::setProgram(const boost::filesystem::path& program)
{
    m_program = program;
}

bool ServiceManager::installStartupItem(const boost::filesystem::path& path)
{
    dbg::Log log("installStartupItem");
    const boost::filesystem::path& item = path.empty() ? m_applicationPath : path;
    try {
        const bool own = withoutTrailingSlashes(item.string()) == withoutTrailingSlashes(m_applicationPath.string());
        const std::wstring program = own ? m_program.wstring() : std::wstring();
        return addLoginItem(item.wstring(), false, program) == platform::LoginItems::noErr;
    } catch (const std::exception&) {
        return false;
    }
}

bool ServiceManager::uninstallStartupItem(const boost::filesystem::path& path)
{
    dbg::Log log("uninstallStartupItem");
    const boost::filesystem::path& item = path.empty() ? m_applicationPath : path;
    try {
        int index = getAppLoginItemIndex(item.wstring());
        if (index < 0)
            return false;
        platform::Env::loginItems()->remove(static_cast<size_t>(index));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int ServiceManager::getAppLoginItemIndex(const std::wstring& path)
{
    try {
        const std::string wanted = withoutTrailingSlashes(narrowPath(path));
        std::vector<platform::LoginItem> items;
        if (platform::Env::loginItems()->list(items) != platform::LoginItems::noErr)
            return -1;
        for (size_t i = 0; i < items.size(); ++i)
            if (withoutTrailingSlashes(items[i].path) == wanted)
                return static_cast<int>(i);
    } catch (const std::exception&) {
    }
    return -1;
}

bool ServiceManager::doRegister(bool createShortcuts, bool skipLoginItem)
{
    if (createShortcuts)
        this->createShortcuts();
    if (!skipLoginItem)
        installStartupItem(boost::filesystem::path());
    return true;
}

bool ServiceManager::doUnRegister()
{
    uninstallStartupItem(boost::filesystem::path());
    removeShortcuts();
    return true;
}

bool ServiceManager::createShortcuts()
{
    return true;
}

bool ServiceManager::removeShortcuts()
{
    return true;
}

} // namespace tools
} // namespace qx

// --- Exported login-item functions -------------------------------------------

QX_EXPORT int LIAECopyLoginItems(const wchar_t** items)
{
    using namespace qx;
    thread_local std::wstring document;
    try {
        if (items)
            *items = nullptr;
        std::vector<platform::LoginItem> list;
        int status = platform::Env::loginItems()->list(list);
        if (status != platform::LoginItems::noErr)
            return status;
        TiXmlDocument xml;
        xml.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        TiXmlElement* root = xml.LinkEndChild(new TiXmlElement("loginitems"))->ToElement();
        for (const platform::LoginItem& item : list) {
            TiXmlElement* element = root->LinkEndChild(new TiXmlElement("item"))->ToElement();
            tools::TiXmlTools::SetElementAttribute(element, "URL", tools::fileUrl(item.path));
            tools::TiXmlTools::SetElementAttribute(element, "Hidden", item.hidden);
        }
        TiXmlPrinter printer;
        xml.Accept(&printer);
        document = tools::widen(printer.Str());
        if (items)
            *items = document.c_str();
        return platform::LoginItems::noErr;
    } catch (...) {
        return platform::LoginItems::ioErr;
    }
}

QX_EXPORT int LIAEAddRefAtEnd(const wchar_t* path, int hidden)
{
    try {
        if (!path)
            return qx::platform::LoginItems::paramErr;
        return qx::tools::addLoginItem(path, hidden != 0);
    } catch (...) {
        return qx::platform::LoginItems::ioErr;
    }
}

QX_EXPORT int LIAEAddURLAtEnd(const wchar_t* url, int hidden)
{
    try {
        if (!url)
            return qx::platform::LoginItems::paramErr;
        const std::wstring path = qx::tools::FileSystemTools::getFilePathFromFileReference(url);
        if (path.empty())
            return qx::platform::LoginItems::fnfErr;
        return qx::tools::addLoginItem(path, hidden != 0);
    } catch (...) {
        return qx::platform::LoginItems::ioErr;
    }
}

QX_EXPORT int LIAERemove(int position)
{
    try {
        if (position < 0)
            return qx::platform::LoginItems::illegalIndex;
        return qx::platform::Env::loginItems()->remove(static_cast<size_t>(position));
    } catch (...) {
        return qx::platform::LoginItems::ioErr;
    }
}
