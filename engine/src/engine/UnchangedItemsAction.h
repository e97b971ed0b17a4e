#pragma once
// The "NOP" reports of consecutive entries of a run that the action factory
// left unchanged (ISyncActionFactory::leavesUnchanged): one queued action
// for up to kCapacity of them instead of an action object each. add keeps
// what the report needs of the computer's item, not the item: its full id
// and uri, the part of them its folder gives shared with the entries of the
// same folder, and its size; so a daily run over a large tree keeps a few
// dozen bytes per unchanged entry, and the items themselves can go.
//
// execute reports each entry's computer item, in order, exactly as an
// update that finds nothing to do would: "sync_item" "NOP" with the item's
// full id and uri and the size the merge read (when the computer's DAO is
// the registered one, whose cached item an event would look up), through
// the run's VerifyBehind when it reads copies back
// (so the reports stay behind the copies' before them). A stop or an
// interruption of the run, noticed between two entries, ends it: the
// entries not reported yet get no event, as the queued actions a stop
// removes get none. It is an ISyncAction: a stop or a run cancelled for a
// full disk removes it from the queue like any other. While the host lags
// (more than kMostHeld events held in polling mode), execute waits for it
// to take some (EventQueue::waitForRoom, at most kHostPatienceMs while it
// takes none), so the reports of a large unchanged tree are not all held
// at once; the events and their order are the same.
// Runs on the run's worker.

#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "engine/ISyncAction.h"
#include "engine/ISyncEventFactory.h"
#include "events/EventQueue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace engine {

class BasicSyncEngine;

class UnchangedItemsAction : public ISyncAction {
  public:
    // Short enough that a stop is kept to within a few milliseconds of
    // reports, long enough that the action's own cost vanishes.
    static constexpr std::size_t kCapacity = 256;
    // Held events past which a report waits for the host, looked at every
    // kRoomCheckEvery reports; how long a host that takes none is waited for.
    static constexpr std::size_t kMostHeld = 4096;
    static constexpr std::size_t kRoomCheckEvery = 64;
    static constexpr int kHostPatienceMs = 250;

    UnchangedItemsAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                         std::shared_ptr<ISyncEventFactory> eventFactory, std::shared_ptr<qx::dao::IDao> host,
                         std::weak_ptr<BasicSyncEngine> engine);
    ~UnchangedItemsAction() override;

    // Asks the item (of the computer's DAO) its id, uri and size now.
    void add(const qx::dao::IBusinessObject& hostItem);
    // The same from what the item would answer: its full id and uri, and its
    // size when it has one.
    void add(const std::string& fullId, const std::string& uri, bool sized, std::uint64_t size);
    bool isFull() const { return m_entries.size() >= kCapacity; }
    std::size_t size() const { return m_entries.size(); }

    void execute() override;

  private:
    std::shared_ptr<qx::events::EventQueue> m_eventQueue;
    std::shared_ptr<ISyncEventFactory> m_eventFactory;
    std::shared_ptr<qx::dao::IDao> m_host;
    std::weak_ptr<BasicSyncEngine> m_engine;
    // The start of the full ids and uris of one folder's entries.
    struct Folder {
        std::string id;
        std::string uri;
    };
    struct Entry {
        std::uint32_t folder; // index in m_folders
        // The id's own part is tail[0, idLength); the uri's is the rest of
        // tail, or, when uriFromId, the id's part without its final "/".
        std::uint32_t idLength;
        bool uriFromId;
        bool sized;
        std::uint64_t size;
        std::string tail;
    };

    std::vector<Folder> m_folders;
    std::vector<Entry> m_entries;
};

} // namespace engine
} // namespace qx
