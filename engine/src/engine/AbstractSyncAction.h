#pragma once
// The base of the action that handles one merged entry of a run: the entry,
// the run's DAO triple, where its events go, and how copies are verified.
//
// fireEvent makes an item event with the event factory; the action's first
// event is appended to the event queue, every later one goes through
// pushAndReplaceLast (it replaces the action's previous event while that one
// is still last and not fetched). pushEvent always appends (errors).
//
// Within a run whose copies are read back behind (setVerifyBehind), every
// event goes through the run's VerifyBehind instead, which holds it back
// while an earlier item waits for its read-back.
//
// One action object serves one execution, on the run's worker thread.

#include "engine/AbstractSyncItemEvent.h"
#include "engine/ISyncAction.h"
#include "engine/ISyncEventFactory.h"
#include "engine/SyncItem.h"
#include "events/EventQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qx {
namespace engine {

class VerifyBehind;

class AbstractSyncAction : public ISyncAction, public std::enable_shared_from_this<AbstractSyncAction> {
  public:
    typedef AbstractSyncItemEvent::Status Status;

    AbstractSyncAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                       std::shared_ptr<ISyncEventFactory> eventFactory, const ItemTriple& items,
                       const DaoTriple& daos, bool fileVerification, std::int32_t fileVerificationRetries);
    ~AbstractSyncAction() override;

    void execute() override = 0;
    virtual void fireEvent(const std::string& id, Status status, const std::string& uri);
    virtual void fireEvent(const std::string& id, Status status, const std::string& uri,
                           const std::string& deviceId);

    const ItemTriple& getItems() const { return items; }
    const DaoTriple& getDaos() const { return daos; }

    // Whether the backup's mirror is no longer there (its device vanished):
    // the device that held a mirror on a local device when the run's DAOs
    // were made holds it no more (DeviceFileDao::isDeviceGone), whatever
    // the place it was mounted at. False when it cannot be told (another
    // kind of store, an error).
    bool isDeviceGone() const;
    // The same, cheap enough for every item (DeviceFileDao::
    // isDeviceGoneAtAGlance): asked before an item's writes.
    bool isDeviceGoneAtAGlance() const;
    // Whether execute will write nothing (the item is unchanged): then the
    // device is not probed before it. Asked on the worker, before execute.
    virtual bool changesNothing() const { return false; }

    // The run's read-back behind the copies (set before execute), or none.
    void setVerifyBehind(std::shared_ptr<VerifyBehind> verifier) { verifyBehind = std::move(verifier); }
    // How the run is ended from an outcome that comes after execute (a copy
    // read back later and made again onto a full disk): set before execute
    // by the run's wrapper; none outside a run.
    void setRunCanceller(std::function<void()> canceller) { runCanceller = std::move(canceller); }

  protected:
    void pushEvent(const std::string& id, Status status, const std::string& uri);
    // Waits until every earlier copy of the run is verified (before a change
    // to what the mirror already holds).
    void waitForVerifiedCopies();
    // Ends the run as a full, read-only or vanished device does (the queued
    // sync actions removed, "INTERRUPTED"); nothing outside a run.
    void cancelRun() const;

    std::shared_ptr<qx::events::EventQueue> eventQueue;
    std::shared_ptr<ISyncEventFactory> eventFactory;
    ItemTriple items;
    DaoTriple daos;
    bool fileVerification;
    std::int32_t fileVerificationRetries;
    bool firstEvent = true;
    std::shared_ptr<VerifyBehind> verifyBehind;
    std::function<void()> runCanceller;

  private:
    void queue(const std::shared_ptr<qx::events::IEvent>& event);
    void send(const std::shared_ptr<qx::events::IEvent>& event, bool replaceLast);
};

} // namespace engine
} // namespace qx
