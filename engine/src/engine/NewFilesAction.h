#pragma once
// The actions of consecutive entries of a compact run that hold only a file
// of the computer (the new files of a first backup): one queued action for
// up to kCapacity of them instead of an action object, its wrapper and a
// cached file each from the merge until the copy. add keeps what the file's
// listing gave (File::Listed: size and times as numbers), its id and name,
// the folder's part of them shared with the entries of the same folder; the
// file itself may then leave the computer DAO's cache.
//
// execute takes each entry in order: the file is cached again as the
// listing left it (AbstractFileDao::cacheListedFile), and its action from
// the run's action factory runs in its SafeSyncAction, exactly as the
// queued pair would have run: the same events, statuses and failures, and
// a file changed or gone since the merge is met by the copy as before.
// Between two entries, a run whose queued actions were removed (a stop, a
// full or vanished device: BasicSyncEngine::haveQueuedActionsGone) ends it:
// the entries left get no event. An entry whose action leaves by an
// exception hands the entries after it back to the front of the queue
// before the exception goes on to the worker, which then serves them next,
// as it served the queued actions after a failing one.
// It is an ISyncAction: a stop or a cancelled run removes it from the queue
// like any other. Runs on the run's worker.

#include "actions/ActionQueue.h"
#include "engine/ISyncAction.h"
#include "engine/ISyncActionFactory.h"
#include "engine/ISyncEventFactory.h"
#include "engine/SyncItem.h"
#include "events/EventQueue.h"
#include "filedao/File.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace engine {

class BasicSyncEngine;

class NewFilesAction : public ISyncAction {
  public:
    // As UnchangedItemsAction's: a stop within a few files, the action's own cost vanishing.
    static const std::size_t kCapacity = 256;

    NewFilesAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                   std::shared_ptr<ISyncEventFactory> eventFactory,
                   std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                   std::shared_ptr<ISyncActionFactory> actionFactory, const DaoTriple& daos,
                   std::weak_ptr<BasicSyncEngine> engine);
    ~NewFilesAction() override;

    // Whether the entry is a plain file of the computer's DAO (an
    // AbstractFileDao), alone in its entry: what add may keep.
    static bool mayKeep(const ItemTriple& triple, const DaoTriple& daos);
    // Keeps the entry when mayKeep and nothing loaded the file since its
    // listing; false, nothing kept, otherwise. The caller may then let the
    // DAO forget the file.
    bool add(const ItemTriple& triple);
    bool isFull() const { return m_entries.size() >= kCapacity; }
    std::size_t size() const { return m_entries.size(); }
    // The entries from the count-th on leave this action for the one
    // answered (a transaction ends after the first count); none when there
    // are no more than count.
    std::shared_ptr<NewFilesAction> splitAfter(std::size_t count);

    void execute() override;

  private:
    struct Folder {
        std::string parentId; // the files' parent in the DAO's cache
        std::string idHead;   // the start of the files' ids
        qx::filedao::File::path path;
    };
    struct Entry {
        std::uint32_t folder; // index in m_folders
        // The id's own part is tail[0, idLength); the file's name is the
        // rest of tail, or, when nameFromId, the id's part without its
        // final "/".
        std::uint32_t idLength;
        bool nameFromId;
        qx::filedao::File::Listed listed;
        std::string tail;
    };

    std::shared_ptr<qx::events::EventQueue> m_eventQueue;
    std::shared_ptr<ISyncEventFactory> m_eventFactory;
    std::shared_ptr<qx::actions::ActionQueue> m_actionQueue;
    std::shared_ptr<ISyncActionFactory> m_actionFactory;
    DaoTriple m_daos;
    std::weak_ptr<BasicSyncEngine> m_engine;
    std::vector<Folder> m_folders;
    std::vector<Entry> m_entries;
};

} // namespace engine
} // namespace qx
