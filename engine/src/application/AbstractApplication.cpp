/*
 * Holds the shared state of an application object and the one worker thread that runs its queued
 * actions. A data path goes from start or setDataPath into the path provider, and getDataPath and
 * getNewLogicalDrive read it back from there, so no second copy is kept here. setDataPath also
 * looks for the drive again, which start itself does not. The flags are atomics read without a
 * lock; the three texts are written and copied out under m_textMutex.
 */
#include "application/AbstractApplication.h"

#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "app/PathProvider.h"
#include "events/EventQueue.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>
#include <tinyxml.h>

namespace qx {
namespace application {

namespace {

// Two names of one file-system object (same device, same inode), whatever
// links lie between them. A name that is not valid text, or two names that
// cannot both be examined, throw; one that cannot be examined is not equal.
bool sameObject(const std::wstring& a, const std::wstring& b)
{
    return boost::filesystem::equivalent(tools::narrowPath(a), tools::narrowPath(b));
}

} // namespace

AbstractApplication::AbstractApplication()
    : m_eventQueue(std::make_shared<events::EventQueue>()),
      m_actionQueue(std::make_shared<actions::ActionQueue>()), m_usable(false), m_logicalDriveFound(false),
      m_mainWorkerFinished(false), m_pathProvider(std::make_shared<app::PathProvider>(std::wstring()))
{
    // Set before the worker starts, so that its actions parse under this setting from the first
    // one on.
    TiXmlBase::SetCondenseWhiteSpace(false);
    m_mainWorker = std::make_shared<actions::ActionThread>(m_eventQueue, m_actionQueue);
    m_mainWorker->run();
}

AbstractApplication::~AbstractApplication()
{
    // Only reached unfinished when a derived destructor did not finish the
    // worker: its members are gone, so the waiting actions must not run.
    if (!m_mainWorkerFinished)
        m_actionQueue->clear();
    finishMainWorker();
}

void AbstractApplication::finishMainWorker()
{
    // The exchange lets only the first caller through; a second call made meanwhile returns at
    // once, without waiting for the join.
    if (m_mainWorkerFinished.exchange(true))
        return;
    m_mainWorker->finish();
    m_mainWorker->join();
}

void AbstractApplication::setup(const std::wstring&, const std::wstring&, int, char**) const {}

void AbstractApplication::start(const std::wstring& dataPath, const std::wstring& productId,
                                const std::wstring& productVersion)
{
    // Cleared first, so the application does not count as usable while its identity and path
    // change.
    m_usable = false;
    {
        // The lock ends with this block, before the path provider is called.
        boost::mutex::scoped_lock lock(m_textMutex);
        m_productId = productId;
        m_productVersion = productVersion;
    }
    m_pathProvider->reInitDataPath(dataPath);
}

void AbstractApplication::stop()
{
    m_usable = false;
}

void AbstractApplication::tearDown() const {}

void AbstractApplication::setEventCallBack(EventCallBackFn callback, void* userData) const
{
    if (callback)
        m_eventQueue->setEventCallBack(callback, userData);
    else
        m_eventQueue->removeEventCallBack();
}

void AbstractApplication::setDataPath(const std::wstring& dataPath)
{
    m_pathProvider->reInitDataPath(dataPath);
    // Must follow the change of path, since the search reads the path back from the provider.
    getNewLogicalDrive();
}

std::shared_ptr<actions::ActionQueue> AbstractApplication::getActionQueue() const
{
    return m_actionQueue;
}

std::shared_ptr<events::EventQueue> AbstractApplication::getEventQueue() const
{
    return m_eventQueue;
}

std::wstring AbstractApplication::getDataPath() const
{
    return m_pathProvider->getDataPath();
}

std::wstring AbstractApplication::getApplicationPath() const
{
    return m_pathProvider->getApplicationPath();
}

std::shared_ptr<tools::LogicalDrive> AbstractApplication::getNewLogicalDrive()
{
    // Stays an empty record, not a null pointer, when no drive matches.
    auto result = std::make_shared<tools::LogicalDrive>();
    const std::wstring root = tools::FileSystemTools::getVolumeRootPath(getDataPath());
    for (const tools::LogicalDrive& drive : tools::FileSystemTools::getDriveNodes()) {
        try {
            if (!sameObject(root, drive.path))
                continue;
        } catch (const std::exception&) {
            continue; // a drive that cannot be examined is not the one
        }
        {
            boost::mutex::scoped_lock lock(m_textMutex);
            m_logicalDriveSerial = drive.serial;
        }
        // Set after the serial, so a thread that sees the flag turn true finds the serial in
        // place.
        m_logicalDriveFound = true;
        *result = drive;
        break;
    }
    return result;
}

std::shared_ptr<app::PathProvider> AbstractApplication::getPathProvider() const
{
    return m_pathProvider;
}

bool AbstractApplication::isUsable() const
{
    return m_usable;
}

bool AbstractApplication::isLogicalDriveFound() const
{
    return m_logicalDriveFound;
}

std::wstring AbstractApplication::getLogicalDriveSerial() const
{
    // The text is copied while the lock is held, so a concurrent search cannot change it midway.
    boost::mutex::scoped_lock lock(m_textMutex);
    return m_logicalDriveSerial;
}

std::wstring AbstractApplication::getProductId() const
{
    boost::mutex::scoped_lock lock(m_textMutex);
    return m_productId;
}

std::wstring AbstractApplication::getProductVersion() const
{
    boost::mutex::scoped_lock lock(m_textMutex);
    return m_productVersion;
}

void AbstractApplication::setUsable(bool usable)
{
    m_usable = usable;
}

void AbstractApplication::setLogicalDriveFound(bool found)
{
    // Leaves the remembered serial as it is, so it can still be read after the flag is cleared.
    m_logicalDriveFound = found;
}

} // namespace application
} // namespace qx
