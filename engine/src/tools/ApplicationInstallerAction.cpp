/*
 * Installs a bundle under a new name through BundleSwap, then registers the installed copy through
 * ServiceManager. execute drives both steps inside an InstallGuard, whose construction and
 * destruction push the begin and end events. The two share the local status variable: the guard
 * reads it only on leaving, so its value at that moment decides what the end event reports.
 */
#include "tools/ApplicationInstallerAction.h"

#include "dbg/Log.h"
#include "tools/ServiceManager.h"
#include "tools/Strings.h"
#include "update/BundleSwap.h"

#include <boost/filesystem/path.hpp>
#include <tinyxml.h>

namespace fs = boost::filesystem;

namespace qx {
namespace tools {

const char* const ApplicationInstallerBegin::TYPE = "application_installer_begin";
const char* const ApplicationInstallerEnd::TYPE = "application_installer_end";

ApplicationInstallerBegin::ApplicationInstallerBegin() : BasicEvent(TYPE) {}

ApplicationInstallerEnd::ApplicationInstallerEnd(int status, const std::wstring& path)
    : BasicEvent(TYPE), status_(status), path_(path)
{
}

std::string ApplicationInstallerEnd::getStatus() const
{
    return status_ == 0 ? "SUCCESS" : "FAILURE";
}

void ApplicationInstallerEnd::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    element.SetAttribute("status", getStatus());
    // The path is written only on success, so a reader must not expect the attribute on a failed
    // install.
    if (status_ == 0)
        element.SetAttribute("path", narrow(path_));
}

namespace {

// Pushes the begin when made and the end, with the status as it then is,
// when left.
class InstallGuard {
  public:
    // status is kept by reference: the variable must be declared before the guard, so that it
    // still exists when the destructor reads it.
    InstallGuard(std::shared_ptr<qx::events::EventQueue> queue, const std::wstring& path, const int& status)
        : queue_(std::move(queue)), path_(path), status_(status)
    {
        // If this push throws, the guard was never fully constructed, its destructor does not run
        // and no end event follows.
        queue_->push(std::make_shared<ApplicationInstallerBegin>());
    }
    ~InstallGuard()
    {
        // The destructor may run while an exception from the install unwinds; a second one leaving
        // it would end the process.
        try {
            queue_->push(std::make_shared<ApplicationInstallerEnd>(status_, path_));
        } catch (...) {
        }
    }
    InstallGuard(const InstallGuard&) = delete;
    InstallGuard& operator=(const InstallGuard&) = delete;

  private:
    std::shared_ptr<qx::events::EventQueue> queue_;
    std::wstring path_;
    const int& status_;
};

// The comparison is case sensitive: "Demo.app" matches, "Demo.APP" does not.
bool endsWithApp(const std::wstring& name)
{
    return name.size() >= 4 && name.compare(name.size() - 4, 4, L".app") == 0;
}

} // namespace

ApplicationInstallerAction::ApplicationInstallerAction(std::shared_ptr<qx::events::EventQueue> queue,
                                                       const std::wstring& targetName,
                                                       const std::wstring& installFolder,
                                                       const std::wstring& sourceName,
                                                       const std::wstring& sourceFolder,
                                                       const std::wstring& version, const std::wstring& alias)
    : queue_(std::move(queue)), targetName_(targetName), installFolder_(installFolder), sourceName_(sourceName),
      sourceFolder_(sourceFolder), version_(version), alias_(alias)
{
}

ApplicationInstallerAction::~ApplicationInstallerAction() = default;

void ApplicationInstallerAction::execute()
{
    dbg::Log log("ApplicationInstallerAction::execute");
    // Starts as a failure, so that an exception at any point before the install returns is
    // reported as one.
    int status = -1;
    const std::wstring installed = (fs::path(installFolder_) / targetName_).wstring();
    InstallGuard guard(queue_, installed, status);

    const std::wstring source = (fs::path(sourceFolder_) / sourceName_).wstring();
    // The bundle keeps its executable's name under its new name.
    const std::wstring shortName = endsWithApp(sourceName_) ? sourceName_.substr(0, sourceName_.size() - 4)
                                                            : sourceName_;
    log << "install " << source << " as " << installed;
    // For a source named "Demo.app" this gives Contents/MacOS/Demo, whatever the target is called.
    const std::wstring program = L"Contents/MacOS/" + shortName;
    update::BundleSwap::install(source, installed, program);
    // Set before the registration, so an exception from there still unwinds through the guard with
    // status 0.
    status = 0;

    // The login item holds the bundle; the session starts the program the
    // copy holds, which keeps its own name under the bundle's new one.
    ServiceManager manager(installed, targetName_, alias_, version_);
    manager.setProgram(fs::path(installed) / program);
    manager.doRegister(false, false);
}

} // namespace tools
} // namespace qx
