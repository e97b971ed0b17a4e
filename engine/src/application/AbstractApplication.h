#pragma once
// What the engine's two application objects have in common: the event queue
// into which every component of the application pushes, the main action queue
// with its worker, the data path and the application path (PathProvider), the
// product identifier and version given at start, the usable flag, and the
// logical drive that holds the data path.
//
// Promises:
// - The queues and the path provider exist from construction to destruction
//   and are never replaced; the main worker runs from construction on, so an
//   action may be pushed at any time, also before setup or start.
// - Construction switches TinyXML's condensing of white space off for the
//   whole process: every document parsed afterwards keeps the white space of
//   its text nodes.
// - getDataPath and getApplicationPath reflect the last start or setDataPath.
// - getNewLogicalDrive finds the listed drive whose root is the same
//   file-system object (device and inode) as the data path's volume root;
//   the first in list order wins; a drive whose root cannot be examined is
//   skipped; when none matches, the remembered serial and the found flag keep
//   their values and an empty drive record is answered.
//
// Requires of a derived application: it sets itself usable once it has
// started (sendStartedEvent), and its destructor calls finishMainWorker()
// before its own members go, so that no queued action runs on a member that
// is gone. The base destructor finishes an unfinished worker too, as a last
// resort only: it drops the waiting actions first (the derived members are
// already destroyed) and waits for the running one.
//
// Threads: the exported functions' caller drives start, stop, setDataPath and
// setEventCallBack; the main worker (an action calling back) and other engine
// threads (the unplug watcher) read the usable flag, the remembered drive and
// the paths at any time. The flags are atomic; a small mutex guards the texts
// (product identifier and version, remembered serial) and is never held while
// anything else is called. The queues and the path provider lock themselves.
// A derived class must not call finishMainWorker from the main worker.

#include "application/IMorvaneApplication.h"
#include "tools/LogicalDrive.h"

#include <boost/thread/mutex.hpp>

#include <atomic>
#include <memory>
#include <string>

namespace qx {
namespace actions {
class ActionQueue;
class ActionThread;
} // namespace actions
namespace events {
class EventQueue;
}
namespace app {
class PathProvider;
}

namespace application {

class AbstractApplication : public IMorvaneApplication {
  public:
    AbstractApplication();
    ~AbstractApplication() override;
    AbstractApplication(const AbstractApplication&) = delete;
    AbstractApplication& operator=(const AbstractApplication&) = delete;

    // Does nothing here.
    void setup(const std::wstring& dataPath, const std::wstring& name, int argc, char** argv) const override;
    // Usable false; keeps the identifier and version; makes the data path
    // current (complete and normalised; listeners are told when it changed).
    void start(const std::wstring& dataPath, const std::wstring& productId,
               const std::wstring& productVersion) override;
    // Usable false; the main worker keeps running.
    void stop() override;
    // Does nothing here.
    void tearDown() const override;
    // Events go to the callback from now on, on the pushing thread; a null
    // callback removes it and events are held for polling again.
    void setEventCallBack(EventCallBackFn callback, void* userData) const override;
    // Makes the path current, then looks for the drive that holds it
    // (getNewLogicalDrive), so the remembered drive follows the data path.
    virtual void setDataPath(const std::wstring& dataPath);
    virtual std::shared_ptr<actions::ActionQueue> getActionQueue() const;
    virtual std::shared_ptr<events::EventQueue> getEventQueue() const;
    virtual std::wstring getDataPath() const;
    // Sends the application's "engine_started" event and sets it usable.
    virtual void sendStartedEvent() = 0;
    virtual std::wstring getApplicationPath() const;

    // See the promises above. An error of the drive enumeration itself
    // reaches the caller.
    std::shared_ptr<tools::LogicalDrive> getNewLogicalDrive();

    std::shared_ptr<app::PathProvider> getPathProvider() const;
    bool isUsable() const;
    bool isLogicalDriveFound() const;
    std::wstring getLogicalDriveSerial() const;
    std::wstring getProductId() const;
    std::wstring getProductVersion() const;

  protected:
    void setUsable(bool usable);
    // The engine facade clears it when its backup device goes away.
    void setLogicalDriveFound(bool found);
    // Queues the end of the main worker behind the actions already queued
    // and waits until it has run them and ended. Call it first in the derived
    // destructor; later calls do nothing.
    void finishMainWorker();

  private:
    std::shared_ptr<events::EventQueue> m_eventQueue;
    std::shared_ptr<actions::ActionQueue> m_actionQueue;
    std::shared_ptr<actions::ActionThread> m_mainWorker;
    mutable boost::mutex m_textMutex; // guards the three texts below
    std::wstring m_productId;
    std::wstring m_productVersion;
    std::wstring m_logicalDriveSerial;
    std::atomic<bool> m_usable;
    std::atomic<bool> m_logicalDriveFound;
    std::atomic<bool> m_mainWorkerFinished;
    std::shared_ptr<app::PathProvider> m_pathProvider;
};

} // namespace application
} // namespace qx
