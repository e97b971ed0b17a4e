#pragma once
// Restores and deletions for tests: a profile backed up as the application
// builds it (plain, or enciphered with the catalogue), the backup run of
// engine/RunSupport.h to fill it, and a recorder of the restore's events as
// short texts ("COPIED /a.txt #3", "copy_end INTERRUPTED", "exception 0",
// "size_estimate 30/2"); the backup run's own events are left out.

#include "app/BackupDaoFactory.h"
#include "app/DaoRegistry.h"
#include "engine/RunSupport.h"
#include "engine/SizeInfoEvent.h"
#include "events/basicfs/CopyEndEvent.h"
#include "events/basicfs/CopyInfoEvent.h"
#include "events/basicfs/DeleteInfoEvent.h"
#include "events/basicfs/FsEvent.h"
#include "restore/basicfs/BasicFsCopyEngine.h"
#include "restore/basicfs/BasicFsDeleteEngine.h"
#include "restore/basicfs/FileSystemCopyActionFactory.h"
#include "restore/basicfs/FileSystemDeleteActionFactory.h"
#include "support/TestDrivers.h"

#include <sys/stat.h>

namespace qxtest {

// Every event pushed on the queue, in push order, as a short text; URIs
// lose the prefix given (the test's folder).
class EventTexts : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    explicit EventTexts(std::string prefix = std::string()) : m_prefix(std::move(prefix)) {}

    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override
    {
        // The backup runs that fill a profile speak on the same queue.
        const std::string& type = message->getEvent()->getType();
        if (type.compare(0, 5, "sync_") == 0 || type.compare(0, 8, "presync_") == 0)
            return;
        const std::string text = describe(*message->getEvent());
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_texts.push_back(text);
            if (text.find("_end") != std::string::npos && text.find("_end") == text.find('_'))
                ++m_ends;
            hook = onEvent;
        }
        m_cv.notify_all();
        if (hook)
            hook(text);
    }

    std::string describe(const qx::events::IEvent& event) const
    {
        using namespace qx::events::basicfs;
        if (const auto fs = dynamic_cast<const FsEvent*>(&event)) {
            std::string uri = fs->getUri();
            if (!m_prefix.empty() && uri.compare(0, m_prefix.size(), m_prefix) == 0)
                uri = uri.substr(m_prefix.size());
            std::string text = FsEvent::getStatusString(fs->getStatus()) + " " + uri;
            if (fs->hasDataSize())
                text += " #" + std::to_string(fs->getDataSize());
            return text;
        }
        if (const auto info = dynamic_cast<const CopyInfoEvent*>(&event))
            return "copy_info " + std::to_string(info->getCount());
        if (const auto info = dynamic_cast<const DeleteInfoEvent*>(&event))
            return "delete_info " + std::to_string(info->getCount());
        if (const auto size = dynamic_cast<const qx::engine::SizeInfoEvent*>(&event))
            return "size_estimate " + std::to_string(size->getSize()) + "/" + std::to_string(size->getCount());
        if (event.getType() == "copy_end" || event.getType() == "exception") {
            TiXmlElement element("event");
            event.save(element);
            if (const TiXmlElement* status = element.FirstChildElement("status"))
                return "copy_end " + std::string(status->GetText() ? status->GetText() : "");
            const TiXmlElement* e = element.FirstChildElement("exception");
            return std::string("exception ") + (e && e->Attribute("code") ? e->Attribute("code") : "?");
        }
        return event.getType();
    }

    // Waits (bounded) for the count-th "*_end" event.
    bool waitForEnd(int count = 1)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(100), [&] { return m_ends >= count; });
    }
    std::vector<std::string> texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    // Texts that begin with the word.
    std::vector<std::string> only(const std::string& word) const
    {
        std::vector<std::string> out;
        for (const std::string& t : texts())
            if (t.compare(0, word.size(), word) == 0)
                out.push_back(t);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts.clear();
        m_ends = 0;
    }

    // Called on the pushing thread for every text, outside the mutex.
    std::function<void(const std::string&)> onEvent;

  private:
    std::string m_prefix;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_texts;
    int m_ends = 0;
};

// A profile as the application builds it: the computer's folder <t>/home,
// the mirror P/FILES with its revisions P/.FILES, an empty device, and,
// when enciphered, the catalogue P/database.db in front of the mirror.
struct BackedUpProfile {
    explicit BackedUpProfile(bool enciphered = false, unsigned long keep = 3)
        : home(t / "home"), p(t / "P"), files(t / "P/FILES"), revisions(t / "P/.FILES"), device(t / "device"),
          keep(keep), enciphered(enciphered)
    {
        boost::filesystem::create_directories(home);
        boost::filesystem::create_directories(p);
        boost::filesystem::create_directories(device);
        rule = ruleOver(home);
        build();
    }
    ~BackedUpProfile()
    {
        auto& registry = qx::app::DaoRegistry::getInstance();
        registry.unregisterDao(L"HPFS");
        registry.unregisterDao(L"SPFS");
        registry.unregisterDao(L"DPFS");
    }

    // New DAOs over the same folders, as a new session of the program.
    void build()
    {
        host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        dev = std::make_shared<qx::diskfiledao::NullFileDao>(boost::filesystem::path(device), L"DPFS", rule);
        const auto cypher = enciphered ? aesCypher("0123456789abcdef") : nullptr;
        mirror = std::make_shared<qx::diskfiledao::VersionnedDeviceFileDao>(
            boost::filesystem::path(files), boost::filesystem::path(revisions), L"SPFS", rule, true, cypher, keep);
        snapshot = enciphered ? qx::app::BackupDaoFactory::catalogueSnapshot(mirror, cypher, boost::filesystem::path(p))
                              : std::shared_ptr<qx::dao::IDao>(mirror);
        auto& registry = qx::app::DaoRegistry::getInstance();
        registry.registerDao(host);
        registry.registerDao(dev);
        registry.registerDao(snapshot);
    }

    qx::engine::DaoTriple daos() const { return qx::engine::DaoTriple(host, snapshot, dev); }
    // The backup's item of the computer's path <home>/<name> ("" for home).
    Item itemOf(const std::string& name) const
    {
        const std::string uri = files + home + (name.empty() ? "" : "/" + name);
        return walkTo(*snapshot, uri);
    }

    void source(const std::string& name, const std::string& bytes, std::time_t modified)
    {
        boost::filesystem::create_directories(boost::filesystem::path(home + "/" + name).parent_path());
        writeFile(home + "/" + name, bytes);
        setMtime(home + "/" + name, modified);
    }

    TempDir t;
    std::string home, p, files, revisions, device;
    unsigned long keep;
    bool enciphered;
    std::shared_ptr<qx::options::SyncRule> rule;
    std::shared_ptr<qx::diskfiledao::HostFileDao> host;
    std::shared_ptr<qx::diskfiledao::NullFileDao> dev;
    std::shared_ptr<qx::diskfiledao::VersionnedDeviceFileDao> mirror;
    std::shared_ptr<qx::dao::IDao> snapshot;
};

// The backup run's worker with a recorder of the restore's events.
struct RestoreRunner : Runner {
    explicit RestoreRunner(const std::string& prefix = std::string()) : log(std::make_shared<EventTexts>(prefix))
    {
        events->addObserver(log);
    }

    std::shared_ptr<qx::restore::basicfs::BasicFsCopyEngine> restoreEngine(const Item& item,
                                                                          const std::string& destination,
                                                                          const std::shared_ptr<qx::dao::IDao>& dao)
    {
        return std::make_shared<qx::restore::basicfs::BasicFsCopyEngine>(
            std::make_shared<qx::restore::basicfs::FileSystemCopyActionFactory>(), events, queue, item, destination,
            dao);
    }

    // Queues the engine and waits for its end; answers whether it ended.
    bool runToEnd(const std::shared_ptr<qx::actions::IAction>& engine)
    {
        log->clear();
        queue->push(engine);
        return log->waitForEnd();
    }

    std::shared_ptr<EventTexts> log;
};

inline bool sameTree(const std::string& a, const std::string& b)
{
    const std::string command = "diff -r '" + a + "' '" + b + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline std::time_t accessTimeOf(const std::string& file)
{
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 ? st.st_atime : -1;
}

} // namespace qxtest
