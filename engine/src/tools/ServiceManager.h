#pragma once
// Adds an application to the user's login items and removes it again, so
// the desktop session starts it when the user logs in. An item is found
// again by its exact path (a trailing "/" aside), so installing twice leaves
// one item and removal never touches another application's item whose path
// merely contains this one. Shortcuts are not made on this platform.
//
// The login item holds the application (the bundle). The program it starts
// is the bundle's own <Name>.app/Contents/MacOS/<Name> unless one is named
// (setProgram): an application installed under another name keeps its
// program's name, beside the engine library.
//
// Never throws; results are true/false. Any thread; no lock and no state
// beyond the values given at construction and to setProgram. Works through
// platform::Env::loginItems().

#include <boost/filesystem/path.hpp>

#include <string>

namespace qx {
namespace tools {

class ServiceManager {
  public:
    ServiceManager(const boost::filesystem::path& applicationPath, const std::wstring& applicationName,
                   const std::wstring& alias, const std::wstring& version);
    virtual ~ServiceManager();

    // The program (an absolute path inside the application path) that the
    // application path's login item starts; empty: the bundle's own.
    void setProgram(const boost::filesystem::path& program);

    // Adds (or rewrites) the login item of the path, or of the application
    // path when the path is empty; false when the path does not exist or
    // cannot be stored (for example a control character in it).
    bool installStartupItem(const boost::filesystem::path& path);
    // Removes the login item of the path (or of the application path); true
    // when there was one.
    bool uninstallStartupItem(const boost::filesystem::path& path);
    // Position of the first login item whose path is the given one, or -1.
    static int getAppLoginItemIndex(const std::wstring& path);

    // createShortcuts when asked, then the login item unless skipped; true.
    bool doRegister(bool createShortcuts, bool skipLoginItem);
    // Removes the login item and the shortcuts; true.
    bool doUnRegister();
    bool createShortcuts();
    bool removeShortcuts();

  private:
    boost::filesystem::path m_applicationPath;
    std::wstring m_applicationName;
    std::wstring m_alias;
    std::wstring m_version;
    boost::filesystem::path m_program;
};

} // namespace tools
} // namespace qx
