#pragma once
// Installs a copy of the running application's bundle under the name of
// another application of the product line (the companion manager) and adds
// it to the user's login items: the item holds the installed bundle and
// starts the program it holds, <bundle>/Contents/MacOS/<source name>, which
// keeps its name under the bundle's new one. Reports on the framework application's
// event queue:
//
//   "application_installer_begin"   when it starts
//   "application_installer_end"     when it ends, however: attribute status
//                                   "SUCCESS" (and path, the installed
//                                   bundle) once the bundle is in place,
//                                   else "FAILURE" without a path
//
// A failure throws on after the end event (the worker reports it as an
// "exception" event); a failure to register comes after "SUCCESS".
//
// The installed copy is never removed before the new one is whole: the
// source bundle is copied to a hidden sibling of <folder>/<target name>,
// checked to hold its executable, and swapped in (update::BundleSwap).
//
// Threads: execute runs on the worker of the framework application's action
// queue; both events are pushed from there.

#include "actions/IAction.h"
#include "events/BasicEvent.h"
#include "events/EventQueue.h"

#include <memory>
#include <string>

namespace qx {
namespace tools {

class ApplicationInstallerBegin : public qx::events::BasicEvent {
  public:
    static const char* const TYPE; // "application_installer_begin"
    ApplicationInstallerBegin();
};

class ApplicationInstallerEnd : public qx::events::BasicEvent {
  public:
    static const char* const TYPE; // "application_installer_end"
    ApplicationInstallerEnd(int status, const std::wstring& path);
    void save(TiXmlElement& element) const override;
    // "SUCCESS" for status 0, else "FAILURE".
    std::string getStatus() const;

  private:
    const int status_;
    const std::wstring path_;
};

class ApplicationInstallerAction : public qx::actions::IAction {
  public:
    ApplicationInstallerAction(std::shared_ptr<qx::events::EventQueue> queue, const std::wstring& targetName,
                               const std::wstring& installFolder, const std::wstring& sourceName,
                               const std::wstring& sourceFolder, const std::wstring& version,
                               const std::wstring& alias);
    ~ApplicationInstallerAction() override;

    void execute() override;

  private:
    std::shared_ptr<qx::events::EventQueue> queue_;
    std::wstring targetName_;
    std::wstring installFolder_;
    std::wstring sourceName_;
    std::wstring sourceFolder_;
    std::wstring version_;
    std::wstring alias_;
};

} // namespace tools
} // namespace qx
