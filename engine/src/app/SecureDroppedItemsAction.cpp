#include "app/SecureDroppedItemsAction.h"

#include "dao/Conveyor.h"
#include "dao/DaoIterator.h"
#include "dbg/Log.h"
#include "drivers/TransactionManager.h"
#include "engine/AbstractSyncItemEvent.h"
#include "events/EventQueue.h"
#include "events/ExceptionEvent.h"
#include "diskfiledao/DiskFileDriver.h"
#include "filedao/AddReadAhead.h"
#include "filedao/CatalogFileOperator.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/File.h"
#include "filedao/FileOperator.h"
#include "filedao/Folder.h"
#include "filedao/IFileDao.h"
#include "options/FilterFactory.h"
#include "options/ITargetFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "platform/ErrorCodes.h"
#include "qj/LockvaneHostFileDao.h"
#include "sync/SyncEventFactory.h"
#include "tools/FileException.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"

#include <boost/thread/exceptions.hpp>

#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace qx {
namespace app {

using engine::AbstractSyncItemEvent;
using platform::ErrorCodes;

// The rule of a drop's host DAO has no default targets: only what was dropped.
class DummyTargets : public options::ITargetFactory {
  public:
    std::list<options::Target> createTargets() const override { return std::list<options::Target>(); }
};

// "sync_begin" when made; "sync_end" when finished (or, at the latest, when
// destroyed), marked interrupted when the run was cut short.
class GuardSyncEvent {
  public:
    GuardSyncEvent(std::shared_ptr<events::EventQueue> queue, std::shared_ptr<engine::ISyncEventFactory> factory)
        : queue_(std::move(queue)), factory_(std::move(factory))
    {
        queue_->push(factory_->syncBeginEvent());
    }
    ~GuardSyncEvent()
    {
        try {
            finish();
        } catch (const std::exception& e) {
            dbg::Log log("~GuardSyncEvent");
            log << e.what();
        }
    }
    GuardSyncEvent(const GuardSyncEvent&) = delete;
    GuardSyncEvent& operator=(const GuardSyncEvent&) = delete;

    void interrupted() { factory_->setInterrupted(); }
    const engine::ISyncEventFactory& factory() const { return *factory_; }
    void push(const std::shared_ptr<events::IEvent>& event) const { queue_->push(event); }

    // "sync_end", then the reports of what cut the run short, pushed
    // together: nothing comes between them, not even what the application
    // pushes on hearing "sync_end".
    void finish(const std::vector<std::shared_ptr<events::IEvent>>& reports = {})
    {
        if (finished_)
            return;
        finished_ = true;
        std::vector<std::shared_ptr<events::IEvent>> together{factory_->syncEndEvent()};
        together.insert(together.end(), reports.begin(), reports.end());
        queue_->pushTogether(together);
    }

  private:
    std::shared_ptr<events::EventQueue> queue_;
    std::shared_ptr<engine::ISyncEventFactory> factory_;
    bool finished_ = false;
};

// The process-wide in-progress mark of the drops and their transaction.
// Made: the transaction opened on every registered driver, the mark set.
// finish (or destruction): committed, the mark cleared. Every change of
// the mark and of the transaction happens under one lock, so isFinished
// never sees a half-begun or half-committed run.
class GuardExecuteInProgress {
  public:
    GuardExecuteInProgress()
    {
        std::lock_guard<std::mutex> lock(mutex());
        auto* manager = drivers::TransactionManager::getInstance();
        try {
            manager->begin();
        } catch (...) {
            // What was opened before the failure is ended, not left to the
            // next run of whoever commits.
            rollbackQuietly();
            throw;
        }
        inProgress() = true;
    }
    ~GuardExecuteInProgress()
    {
        if (const std::exception_ptr failure = finish()) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                dbg::Log log("~GuardExecuteInProgress");
                log << e.what();
            } catch (...) {
            }
        }
    }
    GuardExecuteInProgress(const GuardExecuteInProgress&) = delete;
    GuardExecuteInProgress& operator=(const GuardExecuteInProgress&) = delete;

    // Commits the batch and opens the next one. Errors go on (the failed
    // transaction stays open for finish).
    void commitAndBegin()
    {
        std::lock_guard<std::mutex> lock(mutex());
        auto* manager = drivers::TransactionManager::getInstance();
        manager->commit();
        manager->begin();
    }

    // Commits (a failure is rolled back and answered) and clears the mark.
    std::exception_ptr finish()
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (finished_)
            return nullptr;
        finished_ = true;
        std::exception_ptr failure;
        try {
            drivers::TransactionManager::getInstance()->commit();
        } catch (...) {
            failure = std::current_exception();
            rollbackQuietly();
        }
        inProgress() = false;
        return failure;
    }

    static bool isFinished()
    {
        std::lock_guard<std::mutex> lock(mutex());
        return !inProgress();
    }

  private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static bool& inProgress()
    {
        static bool flag = false;
        return flag;
    }
    static void rollbackQuietly()
    {
        try {
            drivers::TransactionManager::getInstance()->rollback();
        } catch (const std::exception& e) {
            dbg::Log log("rollback");
            log << e.what();
        }
    }

    bool finished_ = false;
};

namespace {

// The "exception" event of a failure, as the worker would report it; empty
// for a thread interruption, which is passed on untold.
std::shared_ptr<events::IEvent> exceptionReport(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const tools::SerializableException& e) {
        return std::make_shared<events::ExceptionEvent>(e);
    } catch (const std::exception& e) {
        return std::make_shared<events::ExceptionEvent>(e);
    } catch (const boost::thread_interrupted&) {
        return nullptr;
    } catch (...) {
        return std::make_shared<events::ExceptionEvent>(std::runtime_error("Unknown fatal exception"));
    }
}

} // namespace

SecureDroppedItemsAction::SecureDroppedItemsAction(const std::string& targetId,
                                                   std::shared_ptr<filedao::IFileDao> vault,
                                                   const DroppedItems& droppedItems,
                                                   std::shared_ptr<events::EventQueue> eventQueue,
                                                   const std::list<std::wstring>& excludedPaths,
                                                   const StoredNames& storedNames)
    : targetId_(targetId), vault_(std::move(vault)), droppedItems_(droppedItems), eventQueue_(std::move(eventQueue)),
      excludedPaths_(excludedPaths), storedNames_(storedNames)
{
}

SecureDroppedItemsAction::~SecureDroppedItemsAction() = default;

std::shared_ptr<qj::LockvaneHostFileDao> SecureDroppedItemsAction::createHostDao(const std::wstring& folder,
                                                                                 const Paths& paths) const
{
    auto rule = std::make_shared<options::SyncRule>(options::SyncRuleType::FILE, std::make_shared<DummyTargets>(),
                                                    std::make_shared<options::FilterFactory>(),
                                                    options::SyncRuleLocation::LOCAL);
    rule->getTargetCollection()->clear();
    std::vector<std::wstring> uris;
    for (const std::shared_ptr<std::string>& dropped : paths)
        if (dropped)
            uris.push_back(tools::widen(*dropped));
    rule->getTargetCollection()->includeUris(uris);
    return std::make_shared<qj::LockvaneHostFileDao>(boost::filesystem::path(tools::narrowPath(folder)), L"HPFS",
                                                     targetId_, rule, true, nullptr);
}

namespace {

// The vault's files of the folders the walk still stands in, let go by the
// vault's cache once the walk has left their folder for good (the walk goes
// in location order, so an id that does not begin with a folder's comes
// after everything below it). Within its folder a file stays cached, so that
// a later item of the same id (another name of the same item) still finds
// it; a folder that was let go of is read again by whoever looks into it.
class FinishedFolders {
  public:
    explicit FinishedFolders(filedao::IFileDao& vault) : vault_(vault) {}
    FinishedFolders(const FinishedFolders&) = delete;
    FinishedFolders& operator=(const FinishedFolders&) = delete;
    ~FinishedFolders()
    {
        try {
            leaveAll();
        } catch (const std::exception& e) {
            dbg::Log log("~FinishedFolders");
            log << e.what();
        }
    }

    // Before the item of this id is handled: the folders it is not below are done.
    void reach(const std::string& id)
    {
        while (!open_.empty() && id.compare(0, open_.back().id.size(), open_.back().id) != 0)
            leave();
    }

    // The vault's file of this id ("/A/B/", in folder "/A/") was handled.
    void handled(const std::string& id)
    {
        const std::string::size_type at = id.size() < 2 ? std::string::npos : id.rfind('/', id.size() - 2);
        if (at == std::string::npos)
            return;
        if (open_.empty() || open_.back().id.size() != at + 1 || id.compare(0, at + 1, open_.back().id) != 0)
            open_.push_back(Open{id.substr(0, at + 1), {}});
        open_.back().files.push_back(id);
    }

    void leaveAll()
    {
        while (!open_.empty())
            leave();
    }

  private:
    struct Open {
        std::string id;
        std::vector<std::string> files;
    };
    void leave()
    {
        const Open done = std::move(open_.back());
        open_.pop_back();
        for (const std::string& file : done.files)
            vault_.forgetFile(file);
    }

    filedao::IFileDao& vault_;
    std::vector<Open> open_;
};

// Lets the computer side's cache forget a file (no id: nothing) when its
// turn ends.
class SourceDone {
  public:
    SourceDone(filedao::IFileDao& host, std::string id) : host_(host), id_(std::move(id)) {}
    SourceDone(const SourceDone&) = delete;
    SourceDone& operator=(const SourceDone&) = delete;
    ~SourceDone()
    {
        if (id_.empty())
            return;
        try {
            host_.forgetFile(id_);
        } catch (const std::exception& e) {
            dbg::Log log("SourceDone");
            log << e.what();
        }
    }

  private:
    filedao::IFileDao& host_;
    const std::string id_;
};

// The vault's files read ahead of their turns, where the vault stores
// enciphered contents written with no name and the computer's files are
// read by its disk driver; otherwise nothing (each turn reads its file).
std::unique_ptr<filedao::AddReadAhead> readAheadFor(const std::shared_ptr<filedao::CatalogFileOperator>& vault,
                                                    const std::shared_ptr<filedao::IFileOperator>& host)
{
    if (!filedao::AddReadAhead::enabled() || !vault || !host || !vault->takesPrepared())
        return nullptr;
    const auto enciphering = std::dynamic_pointer_cast<filedao::EncyptionDecorator>(vault->getPhysicalDriver());
    // Read on other threads only through what keeps no state of its own.
    const auto reader = std::dynamic_pointer_cast<diskfiledao::DiskFileDriver>(host->getDriver());
    if (!enciphering || !enciphering->getCypher() || !reader || !std::dynamic_pointer_cast<filedao::FileOperator>(host))
        return nullptr;
    return std::unique_ptr<filedao::AddReadAhead>(new filedao::AddReadAhead(host, reader, enciphering->getCypher()));
}

// Whatever was offered to the vault for an item is dropped when its turn ends.
class OfferEnds {
  public:
    explicit OfferEnds(filedao::CatalogFileOperator* vault) : vault_(vault) {}
    OfferEnds(const OfferEnds&) = delete;
    OfferEnds& operator=(const OfferEnds&) = delete;
    ~OfferEnds()
    {
        if (vault_)
            vault_->offerPrepared(nullptr);
    }

  private:
    filedao::CatalogFileOperator* vault_;
};

} // namespace

bool SecureDroppedItemsAction::copyAll(GuardExecuteInProgress& transaction, GuardSyncEvent& events)
{
    QX_LOG_FUNCTION(log);
    std::list<boost::filesystem::path> excluded;
    for (const std::wstring& path : excludedPaths_)
        excluded.push_back(boost::filesystem::path(tools::narrowPath(path)));
    const auto itemEvent = [&](const std::string& id, AbstractSyncItemEvent::Status status, const std::string& uri) {
        events.push(events.factory().syncItemEvent(id, status, uri));
    };

    unsigned count = 0;
    for (const auto& entry : droppedItems_) {
        if (stopRequested_)
            return true;
        const std::shared_ptr<qj::LockvaneHostFileDao> host = createHostDao(entry.first, entry.second);
        host->setNonTargetablePaths(excluded);
        // The items of this folder stored under another name: their ids
        // once renamed, each to be made new or refused.
        std::map<std::string, std::string> renamed;
        for (const std::shared_ptr<std::string>& dropped : entry.second) {
            const auto stored = dropped ? storedNames_.find(*dropped) : storedNames_.end();
            if (stored != storedNames_.end())
                renamed[boost::filesystem::path(*dropped).filename().string()] = stored->second;
        }
        std::map<std::string, std::string> newIds; // id -> stored name
        if (!renamed.empty()) {
            host->setStoredNames(renamed);
            for (const std::shared_ptr<std::string>& dropped : entry.second) {
                const auto stored = dropped ? storedNames_.find(*dropped) : storedNames_.end();
                if (stored != storedNames_.end())
                    newIds[host->getIdFromFullPath(boost::filesystem::path(*dropped))] = stored->second;
            }
        }
        std::vector<std::string> refused; // ids of refused items (folders end with "/")
        const auto conveyor = std::make_shared<dao::Conveyor>(host->getOperator(), vault_->getOperator(), false);
        // What the run is done with leaves both caches: a large drop holds
        // no item of the files it has copied.
        FinishedFolders finished(*vault_);
        // The walk goes a few items ahead of the turns, whose files are
        // read and enciphered meanwhile on other threads; everything the
        // host sees and the catalogue still goes item by item, in order.
        const auto catalog = std::dynamic_pointer_cast<filedao::CatalogFileOperator>(vault_->getOperator());
        const std::shared_ptr<filedao::IFileOperator> hostOperator =
            std::dynamic_pointer_cast<filedao::IFileOperator>(host->getOperator());
        const std::unique_ptr<filedao::AddReadAhead> ahead = readAheadFor(catalog, hostOperator);
        struct Walked {
            std::shared_ptr<dao::IBusinessObject> item;
            std::size_t ticket;
        };
        const std::size_t kNotAhead = static_cast<std::size_t>(-1);
        std::deque<Walked> walked;
        dao::DaoIterator it = host->begin();
        for (;;) {
            while (it != host->end() && walked.size() < (ahead ? filedao::AddReadAhead::kMostFiles : 1u)) {
                Walked next{*it, kNotAhead};
                const auto file = std::dynamic_pointer_cast<filedao::File>(next.item);
                if (ahead && file && catalog->takesPrepared()) {
                    const boost::filesystem::path logical = file->getFullPath();
                    next.ticket = ahead->add(logical, hostOperator->getRealUri(logical));
                }
                walked.push_back(std::move(next));
                ++it;
            }
            if (walked.empty())
                break;
            if (stopRequested_)
                return true;
            const Walked turn = std::move(walked.front());
            walked.pop_front();
            // A batch is 1000 items: the one about to be handled opens the next.
            if (count >= 1000) {
                transaction.commitAndBegin();
                count = 0;
            }
            ++count;

            const std::shared_ptr<dao::IBusinessObject> item = turn.item;
            const std::string id = item->getId();
            // The walk steps past a file without going back to it: the
            // computer side's cache lets it go however its turn ends.
            const SourceDone sourceDone(*host, std::dynamic_pointer_cast<filedao::File>(item) ? id : std::string());
            // Below an item refused for its name: nothing of it is stored.
            bool below = false;
            for (const std::string& top : refused)
                below = below || id.compare(0, top.size(), top) == 0;
            if (below) {
                --count;
                continue;
            }
            const bool hasUri = std::dynamic_pointer_cast<filedao::Folder>(item) ||
                                std::dynamic_pointer_cast<filedao::File>(item);
            const std::string uri = hasUri ? item->getUri() : std::string();
            finished.reach(id);
            itemEvent(id, AbstractSyncItemEvent::BACKINGUP, uri);
            try {
                const std::shared_ptr<dao::IBusinessObject> existing = vault_->findItem(id);
                if (existing && newIds.count(id) != 0) {
                    // Stored under a name of its own to keep what is there:
                    // never over it.
                    refused.push_back(id);
                    log << "a stored name is taken in the vault folder";
                    itemEvent(id, AbstractSyncItemEvent::ERROR, uri);
                    events.push(std::make_shared<qx::events::ExceptionEvent>(tools::FileException(
                        "The vault folder holds an item of that name already: " + newIds[id], std::wstring(),
                        std::wstring(), ErrorCodes::kExists)));
                    continue;
                }
                std::unique_ptr<filedao::AddReadAhead::Prepared> prepared;
                if (turn.ticket != kNotAhead)
                    prepared = ahead->take(turn.ticket);
                const OfferEnds offerEnds(prepared ? catalog.get() : nullptr);
                if (existing) {
                    vault_->updateItem(item, existing, conveyor);
                } else {
                    if (prepared)
                        catalog->offerPrepared(std::move(prepared));
                    vault_->createItem(item, conveyor);
                }
                if (std::dynamic_pointer_cast<filedao::File>(item))
                    finished.handled(id);
                itemEvent(id, AbstractSyncItemEvent::BACKEDUP, uri);
            } catch (const tools::SerializableException& e) {
                log << e.what();
                const int code = e.getErrorCode();
                itemEvent(id,
                          code == ErrorCodes::kInterrupted ? AbstractSyncItemEvent::INTERRUPTED
                          : code == ErrorCodes::kNoSpace   ? AbstractSyncItemEvent::ERROR_DISK_FULL
                                                           : AbstractSyncItemEvent::ERROR,
                          uri);
                if (code == ErrorCodes::kNoSpace || code == ErrorCodes::kReadOnly)
                    throw;
                // The vault was stopped: what follows would be stopped too.
                if (code == ErrorCodes::kInterrupted)
                    return true;
            } catch (const boost::thread_interrupted&) {
                itemEvent(id, AbstractSyncItemEvent::INTERRUPTED, uri);
                throw;
            } catch (const std::exception& e) {
                log << e.what();
                itemEvent(id, AbstractSyncItemEvent::ERROR, uri);
            }
            std::this_thread::yield();
        }
    }
    return false;
}

void SecureDroppedItemsAction::execute()
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (state_ != State::Queued)
            return; // withdrawn: its end is told already
        state_ = State::Running;
    }
    GuardSyncEvent events(eventQueue_, std::make_shared<sync::SyncEventFactory>());
    std::exception_ptr failure, commitFailure;
    bool cutShort = false;
    try {
        GuardExecuteInProgress transaction;
        try {
            cutShort = copyAll(transaction, events);
        } catch (...) {
            failure = std::current_exception();
        }
        commitFailure = transaction.finish();
    } catch (...) {
        failure = std::current_exception(); // the transaction could not be opened
    }
    if (cutShort || failure || commitFailure)
        events.interrupted();
    endRun();
    // The run's own failure, then the commit's, told right after its end.
    std::vector<std::shared_ptr<events::IEvent>> reports;
    std::exception_ptr untold;
    for (const std::exception_ptr& cause : {failure, commitFailure}) {
        if (!cause)
            continue;
        if (const std::shared_ptr<events::IEvent> report = exceptionReport(cause))
            reports.push_back(report);
        else
            untold = cause;
    }
    events.finish(reports);
    if (untold)
        std::rethrow_exception(untold);
}

void SecureDroppedItemsAction::withdraw()
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (state_ != State::Queued)
            return;
        state_ = State::Ended;
    }
    const auto factory = std::make_shared<sync::SyncEventFactory>();
    factory->setInterrupted();
    eventQueue_->pushTogether({factory->syncBeginEvent(), factory->syncEndEvent()});
}

void SecureDroppedItemsAction::endRun()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_ = State::Ended;
    if (vaultStopped_) {
        vaultStopped_ = false;
        vault_->clearStop();
    }
}

void SecureDroppedItemsAction::stop()
{
    stopRequested_ = true;
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (state_ == State::Running) {
        vaultStopped_ = true;
        vault_->stop();
    }
}

bool SecureDroppedItemsAction::isFinished() const
{
    return GuardExecuteInProgress::isFinished();
}

} // namespace app
} // namespace qx
