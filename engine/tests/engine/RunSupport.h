#pragma once
// Backup runs for tests: a temporary profile laid out and its DAO set built
// as the application builds it (computer "HPFS" over one target folder,
// empty device "DPFS", mirror "SPFS" in P/FILES with revisions in P/.FILES),
// registered in the DAO registry for the life of the profile; a real worker
// on an action queue; the run built as the application builds it (a
// composite over a transacted engine of 1000, the backup action factory,
// the sync event factory); and a recorder of every event pushed, as short
// texts ("BACKEDUP /t/home/a", "sync_end INTERRUPTED", "exception 28").

#include "actions/ActionQueue.h"
#include "actions/ActionTestSupport.h"
#include "actions/ActionThread.h"
#include "app/DaoRegistry.h"
#include "backup/BackupActionFactory.h"
#include "dao/Conveyor.h"
#include "dao/ICypher.h"
#include "diskfiledao/DeviceTestTools.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/NullFileDao.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "engine/AbstractSyncItemEvent.h"
#include "engine/CompositeSyncEngine.h"
#include "engine/PreSyncInfoEvent.h"
#include "engine/SyncEndEvent.h"
#include "engine/TransactedSyncEngine.h"
#include "events/EventQueue.h"
#include "events/ExceptionEvent.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "support/RuleOver.h"
#include "support/Sandbox.h"
#include "support/TestDrivers.h"
#include "filedao/FileOperator.h"
#include "sync/SyncEventFactory.h"
#include "tools/Strings.h"

#include <boost/filesystem.hpp>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <tinyxml.h>
#include <vector>

namespace qxtest {

// An observer of events made of a function.
class ObserverOf : public qx::events::IObserver<qx::events::IEvent> {
  public:
    explicit ObserverOf(std::function<void(const qx::events::IEvent&)> body) : m_body(std::move(body)) {}
    void notify(std::shared_ptr<qx::events::IEvent> event) override { m_body(*event); }

  private:
    std::function<void(const qx::events::IEvent&)> m_body;
};

// An observer of an event queue made of a function.
class QueueObserverOf : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    explicit QueueObserverOf(std::function<void(const qx::events::IEvent&)> body) : m_body(std::move(body)) {}
    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override { m_body(*message->getEvent()); }

  private:
    std::function<void(const qx::events::IEvent&)> m_body;
};

// Every event pushed on the queue, in push order (replaced ones included).
class Recorder : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    explicit Recorder(std::string root = std::string()) : m_root(std::move(root)) {}

    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override
    {
        const std::string text = describe(*message->getEvent());
        std::lock_guard<std::mutex> lock(m_mutex);
        if (text.compare(0, 12, "presync_info") != 0)
            m_texts.push_back(text);
        else
            m_infos.push_back(text);
        if (onEvent)
            onEvent(text);
        if (text.compare(0, 8, "sync_end") == 0)
            ++m_ends;
        m_cv.notify_all();
    }

    std::string describe(const qx::events::IEvent& event) const
    {
        if (const auto item = dynamic_cast<const qx::engine::AbstractSyncItemEvent*>(&event)) {
            std::string uri = item->getUri();
            if (!m_root.empty() && uri.compare(0, m_root.size(), m_root) == 0)
                uri = uri.substr(m_root.size());
            return qx::engine::AbstractSyncItemEvent::getStatusStringEvent(item->getStatus()) + " " + uri;
        }
        if (const auto end = dynamic_cast<const qx::engine::SyncEndEvent*>(&event))
            return std::string("sync_end ") + (end->getStatus() == qx::engine::SyncEndEvent::COMPLETE ? "COMPLETE"
                                                                                                       : "INTERRUPTED");
        if (const auto info = dynamic_cast<const qx::engine::PreSyncInfoEvent*>(&event))
            return "presync_info " + std::to_string(info->getCount());
        if (event.getType() == "exception") {
            TiXmlElement element("event");
            event.save(element);
            const TiXmlElement* e = element.FirstChildElement("exception");
            return std::string("exception ") + (e && e->Attribute("code") ? e->Attribute("code") : "?");
        }
        return event.getType();
    }

    // Waits (bounded) for the count-th "sync_end".
    bool waitForEnd(int count = 1, std::chrono::seconds bound = std::chrono::seconds(100))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, bound, [&] { return m_ends >= count; });
    }

    std::vector<std::string> texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    std::vector<std::string> infos() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_infos;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_infos.clear();
        m_texts.clear();
        m_ends = 0;
    }
    // Only the texts that begin with the word.
    std::vector<std::string> only(const std::string& word) const
    {
        std::vector<std::string> out;
        for (const std::string& t : texts())
            if (t.compare(0, word.size(), word) == 0)
                out.push_back(t);
        return out;
    }

    // Called for every text, under the recorder's mutex (must not wait on it).
    // Set before a run is queued; changed while the worker may still deliver
    // events only through setOnEvent.
    std::function<void(const std::string&)> onEvent;
    void setOnEvent(std::function<void(const std::string&)> hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        onEvent = std::move(hook);
    }

  private:
    std::string m_root;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_infos;
    int m_ends = 0;
};

using qx::test::ruleOver;

// A temporary profile: the computer's folder <t>/home, the profile P, the
// device folder <t>/device; its three DAOs registered.
struct TestProfile {
    explicit TestProfile(std::string base = std::string(), unsigned long keep = 3,
                         std::shared_ptr<qx::dao::ICypher> cypher = nullptr)
        : root(base.empty() ? t.path() : base), home(root + "/home"), p(root + "/P"), files(p + "/FILES"),
          revisions(p + "/.FILES"), device(root + "/device"), keep(keep), cypher(std::move(cypher))
    {
        boost::filesystem::create_directories(home);
        boost::filesystem::create_directories(p);
        boost::filesystem::create_directories(device);
        rule = ruleOver(home);
        build();
    }
    ~TestProfile()
    {
        auto& registry = qx::app::DaoRegistry::getInstance();
        registry.unregisterDao(L"HPFS");
        registry.unregisterDao(L"SPFS");
        registry.unregisterDao(L"DPFS");
    }

    // New DAOs over the same folders (as a new session of the program).
    void build()
    {
        host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        dev = std::make_shared<qx::diskfiledao::NullFileDao>(boost::filesystem::path(device), L"DPFS", rule);
        snap = std::make_shared<qx::diskfiledao::VersionnedDeviceFileDao>(
            boost::filesystem::path(files), boost::filesystem::path(revisions), L"SPFS", rule, cypher != nullptr,
            cypher, keep);
        auto& registry = qx::app::DaoRegistry::getInstance();
        registry.registerDao(host);
        registry.registerDao(dev);
        registry.registerDao(snap);
    }

    // A new computer DAO only (its cache read anew).
    void rebuildHost()
    {
        host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        qx::app::DaoRegistry::getInstance().registerDao(host);
    }

    qx::engine::DaoTriple daos() const { return qx::engine::DaoTriple(host, snap, dev); }
    std::string mirrorOf(const std::string& name) const { return files + home + "/" + name; }
    std::string revisionsOf(const std::string& name) const
    {
        return revisions + home + "/" + name + ".~qxBackupRevisions";
    }

    TempDir t;
    std::string root, home, p, files, revisions, device;
    unsigned long keep;
    std::shared_ptr<qx::dao::ICypher> cypher;
    std::shared_ptr<qx::options::SyncRule> rule;
    std::shared_ptr<qx::diskfiledao::HostFileDao> host;
    std::shared_ptr<qx::diskfiledao::NullFileDao> dev;
    std::shared_ptr<qx::diskfiledao::VersionnedDeviceFileDao> snap;
};

// The queues, the worker and the recorder of a series of runs.
struct Runner {
    // compact: the runs are compact as the application's scheduled ones
    // (BasicSyncEngine::setCompactRun); not for a caller that goes on
    // working on the items the runs cached, as live backup does.
    explicit Runner(const std::string& root = std::string(), bool compact = true)
        : events(std::make_shared<qx::events::EventQueue>()), queue(std::make_shared<qx::actions::ActionQueue>()),
          recorder(std::make_shared<Recorder>(root)), worker(events, queue), compact(compact)
    {
        events->addObserver(recorder);
        worker.run();
    }
    ~Runner()
    {
        worker.finish();
        worker.join();
    }

    // The run as the application builds it; not yet queued.
    std::shared_ptr<qx::engine::CompositeSyncEngine> make(const qx::engine::DaoTriple& daos, bool verify = true,
                                                          int retries = 3, std::uint32_t size = 1000)
    {
        factory = std::make_shared<qx::sync::SyncEventFactory>();
        engine = std::make_shared<qx::engine::TransactedSyncEngine>(
            events, queue, daos, std::make_shared<qx::backup::BackupActionFactory>(factory, verify, retries), factory,
            size);
        engine->setCompactRun(compact);
        auto composite = std::make_shared<qx::engine::CompositeSyncEngine>();
        composite->add(engine);
        return composite;
    }

    // Queues a run and waits for its end; answers whether it ended.
    bool run(const qx::engine::DaoTriple& daos, bool verify = true, int retries = 3)
    {
        recorder->clear();
        queue->push(make(daos, verify, retries));
        return recorder->waitForEnd();
    }

    std::shared_ptr<qx::events::EventQueue> events;
    std::shared_ptr<qx::actions::ActionQueue> queue;
    std::shared_ptr<Recorder> recorder;
    qx::actions::ActionThread worker;
    bool compact;
    std::shared_ptr<qx::sync::SyncEventFactory> factory;
    std::shared_ptr<qx::engine::TransactedSyncEngine> engine;
};

} // namespace qxtest

namespace qxtest {

// The item of a walk of the DAO whose URI is the path, and its id.
inline std::shared_ptr<qx::dao::IBusinessObject> walkItem(const qx::dao::IDao& dao, const std::string& uri)
{
    for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it)
        if ((*it)->getUri() == uri)
            return *it;
    return nullptr;
}

// Replaces the computer DAO's driver by a decorator of it.
template <class Decorator> std::shared_ptr<Decorator> hookHost(TestProfile& profile)
{
    const auto driver = std::dynamic_pointer_cast<qx::drivers::IFileDriver>(profile.host->getOperator()->getDriver());
    const auto hooked = std::make_shared<Decorator>(driver);
    profile.host->setFileOperator(std::make_shared<qx::filedao::FileOperator>(hooked));
    return hooked;
}

// Replaces the mirror DAO's driver by a decorator of it.
template <class Decorator> std::shared_ptr<Decorator> hookMirror(TestProfile& profile)
{
    const auto driver = std::dynamic_pointer_cast<qx::drivers::IFileDriver>(profile.snap->getOperator()->getDriver());
    const auto hooked = std::make_shared<Decorator>(driver);
    profile.snap->setFileOperator(std::make_shared<qx::filedao::FileOperator>(hooked));
    return hooked;
}

// A driver that knows which file its last stream reads.
class OpenedDriver : public HookedDriver {
  public:
    using HookedDriver::HookedDriver;
    std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) override
    {
        opened = file.filename().string();
        return HookedDriver::newInputStream(file);
    }
    std::string opened;
};

inline std::string walkId(const qx::dao::IDao& dao, const std::string& uri)
{
    const auto item = walkItem(dao, uri);
    return item ? item->getId() : std::string("<none>");
}

} // namespace qxtest
