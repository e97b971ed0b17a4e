/*
 * Builds the whole content of the start event in the constructor, as an XML tree that save only
 * copies out. The tree takes the fixed DAO roots, then the host properties, then the drive. The
 * drive search is a free function that compares the parent folder of the application path with the
 * listed drives, so other events can use it too.
 */
#include "app/EngineStartedEvent.h"

#include "dbg/Log.h"
#include "options/HostProperties.h"
#include "options/HostPropertiesFactory.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/filesystem/operations.hpp>

namespace qx {
namespace app {

namespace {

void addText(TiXmlElement& parent, const char* name, const char* text)
{
    TiXmlElement child(name);
    child.InsertEndChild(TiXmlText(text));
    parent.InsertEndChild(child);
}

bool sameObject(const boost::filesystem::path& a, const boost::filesystem::path& b)
{
    // The error_code overload keeps a drive that cannot be examined from throwing, which would end
    // the whole search; it counts as no match instead.
    boost::system::error_code error;
    return boost::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

// The first drive in list order that is the folder itself.
void addApplicationDrive(TiXmlElement& drive, const std::wstring& applicationPath)
{
    QX_LOG_FUNCTION(log);
    try {
        // Made absolute and normalized before the parent is taken: /data/x/../app becomes
        // /data/app, whose parent is /data.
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
        // The start is announced all the same; the GUI shows no drive.
        log << "the drive of the application path is unknown: " << e.what();
    }
}

EngineStartedEvent::EngineStartedEvent(const std::wstring& applicationPath)
    : BasicEvent("engine_started"), m_applicationPath(applicationPath), m_start("start")
{
    TiXmlElement roots("roots");
    TiXmlElement dao("dao");
    dao.SetAttribute("type", "FILE");
    addText(dao, "local", "LHOSTPFS");
    addText(dao, "host", "HPFS");
    // The snapshot holds what was backed up; the device DAO has no items.
    addText(dao, "device", "SPFS");
    // InsertEndChild stores a copy, so each element must be complete before it goes into its
    // parent; later changes to dao would be lost.
    roots.InsertEndChild(dao);
    m_start.InsertEndChild(roots);

    TiXmlElement host("host");
    options::HostPropertiesFactory(tools::FileSystemTools::getSystemDiskId()).createProperties()->save(host);
    m_start.InsertEndChild(host);

    TiXmlElement drive("drive");
    addApplicationDrive(drive, applicationPath);
    m_start.InsertEndChild(drive);
}

EngineStartedEvent::~EngineStartedEvent() = default;

void EngineStartedEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    element.InsertEndChild(m_start);
}

} // namespace app
} // namespace qx
