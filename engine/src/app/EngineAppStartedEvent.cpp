#include "app/EngineAppStartedEvent.h"

#include "dbg/Log.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>

namespace qx {
namespace app {

namespace {

bool sameObject(const boost::filesystem::path& a, const boost::filesystem::path& b)
{
    boost::system::error_code error;
    return boost::filesystem::equivalent(a, b, error) && !error;
}

// Paths here always begin with "/", so a drive is recognised by being the
// same object as the folder, never by a drive letter.
void addDrive(TiXmlElement& drive, const std::wstring& applicationPath)
{
    QX_LOG_FUNCTION(log);
    try {
        const boost::filesystem::path parent =
            boost::filesystem::system_complete(tools::narrowPath(applicationPath)).lexically_normal().parent_path();
        if (parent.empty())
            return;
        for (const tools::LogicalDrive& listed : tools::FileSystemTools::getDriveNodes()) {
            if (sameObject(tools::narrowPath(listed.path), parent)) {
                tools::FileSystemTools::addElementDriveInfo(drive, listed);
                return;
            }
        }
    } catch (const std::exception& e) {
        // The start is announced all the same, with an empty drive.
        log << "the drive of the application path is unknown: " << e.what();
    }
}

} // namespace

EngineAppStartedEvent::EngineAppStartedEvent(const std::wstring& applicationPath)
    : BasicEvent("engine_started"), m_drive("drive")
{
    addDrive(m_drive, applicationPath);
}

EngineAppStartedEvent::~EngineAppStartedEvent() = default;

void EngineAppStartedEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlElement start("start");
    start.InsertEndChild(m_drive);
    element.InsertEndChild(start);
}

} // namespace app
} // namespace qx
