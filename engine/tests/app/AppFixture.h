#pragma once
// The application object on a data path in a temporary folder, with the
// volumes injected (AppFixture), and the small helpers its tests share:
// events waited for by type, the main worker held or drained, the current
// profile edited as the exported update does, backups run over it.

#include "app/Application.h"
#include "app/EventsObserver.h"

#include "actions/ActionQueue.h"
#include "actions/IAction.h"
#include "app/DaoRegistry.h"
#include "app/IProfileDao.h"
#include "app/PasswordManager.h"
#include "app/ProfileInfo.h"
#include "coreres/CoreRes.h"
#include "dao/IDao.h"
#include "engine/IEngine.h"
#include "events/BasicEvent.h"
#include "filedao/CatalogDecorator.h"
#include "events/EventQueue.h"
#include "events/IEvent.h"
#include "options/Engine.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "platform/VolumesEnv.h"
#include "support/BoundedThread.h"
#include "support/QuietWatch.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"
#include "tools/DriveList.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <tinyxml.h>

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

using qx::app::Application;
using qx::app::Profile;
using namespace qxtest;

namespace {

std::string printed(const qx::events::IEvent& event)
{
    TiXmlElement element("event");
    event.save(element);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

using qx::test::QuietWatch;

// One volume (removable unless said otherwise) mounted on the data folder.
class OneVolume : public qx::platform::Volumes {
  public:
    explicit OneVolume(const std::string& mountPath,
                       qx::platform::VolumeType type = qx::platform::VolumeType::Removable)
    {
        m_volume.mountPath = mountPath;
        m_volume.label = "BACKUP";
        m_volume.serial = "SER-1";
        m_volume.type = type;
        m_volume.fileSystem = "vfat";
    }
    std::vector<qx::platform::VolumeDescription> mountedVolumes() override { return {m_volume}; }
    int space(const std::string&, std::uint64_t& capacity, std::uint64_t& available) override
    {
        capacity = 8ull << 30;
        available = 2ull << 30;
        return 0;
    }
    int isReadOnly(const std::string&, bool& readOnly) override
    {
        readOnly = false;
        return 0;
    }
    std::unique_ptr<qx::platform::VolumeWatch> watch() override { return std::make_unique<QuietWatch>(); }

  private:
    qx::platform::VolumeDescription m_volume;
};

class ScopedHome {
  public:
    explicit ScopedHome(const std::string& home)
    {
        const char* old = std::getenv("HOME");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome()
    {
        if (m_had)
            ::setenv("HOME", m_old.c_str(), 1);
        else
            ::unsetenv("HOME");
    }

  private:
    bool m_had = false;
    std::string m_old;
};

// A data folder with its volume, and the application started on it.
class AppFixture : public ::testing::Test {
  protected:
    AppFixture()
        : m_home(m_dir / "home"), m_data(m_dir / "data"), m_volumes(std::make_shared<OneVolume>(m_data))
    {
        ::mkdir(m_home.c_str(), 0700);
        ::mkdir(m_data.c_str(), 0755);
        qx::tools::DriveList::refreshLogicalDrives();
    }
    ~AppFixture() override
    {
        Application::dispose();
        qx::platform::VolumesEnv::set(nullptr);
        qx::tools::DriveList::refreshLogicalDrives();
    }

    Application& app() { return Application::getInstance(); }
    std::string appPath() const { return m_data + "/My Backup"; }
    std::string profileFile(const std::string& name) const { return appPath() + "/" + name + "/qxOptions.xml"; }

    // Starts and waits for "engine_started"; answers the types seen.
    std::string start()
    {
        app().start(W(m_data), L"PID", L"1.0");
        return waitFor("engine_started");
    }

    // The events pushed until one of the type (included), in order; the
    // connection check's report is left out (it comes from another worker
    // at any time). Bounded: without that type, the last one is another.
    std::vector<std::shared_ptr<qx::events::IEvent>> popUntil(const std::string& type)
    {
        std::vector<std::shared_ptr<qx::events::IEvent>> seen;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            const auto event = app().getEventQueue()->pop();
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (event->getType() == "internet_connection_status")
                continue;
            seen.push_back(event);
            if (event->getType() == type)
                break;
        }
        return seen;
    }

    // The types of the events pushed until one of the type (included), one
    // blank between them.
    std::string waitFor(const std::string& type)
    {
        std::string seen;
        const auto events = popUntil(type);
        for (const auto& event : events) {
            m_last[event->getType()] = printed(*event);
            seen += (seen.empty() ? "" : " ") + event->getType();
        }
        if (events.empty() || events.back()->getType() != type)
            return seen + " (no " + type + ")";
        return seen;
    }

    // Every event pushed until one of the type (included), each printed.
    std::vector<std::string> eventsUntil(const std::string& type)
    {
        std::vector<std::string> seen;
        for (const auto& event : popUntil(type))
            seen.push_back(printed(*event));
        return seen;
    }

    // Runs on the queue's worker behind what is queued, and waits for it.
    static void drain(const std::shared_ptr<qx::actions::ActionQueue>& queue)
    {
        std::promise<void> ran;
        struct Mark : qx::actions::IAction {
            std::promise<void>* ran;
            void execute() override { ran->set_value(); }
        };
        auto mark = std::make_shared<Mark>();
        mark->ran = &ran;
        queue->push(mark);
        ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
    void drainMain() { drain(app().getActionQueue()); }

    // Holds the main worker until the future is ready (bounded).
    void holdMain(std::shared_future<void> open)
    {
        struct Wait : qx::actions::IAction {
            std::shared_future<void> open;
            void execute() override { open.wait_for(std::chrono::seconds(60)); }
        };
        auto wait = std::make_shared<Wait>();
        wait->open = std::move(open);
        app().getActionQueue()->push(wait);
    }

    // The events held now, as their types.
    std::string pending()
    {
        std::string seen;
        for (const auto& event : app().getEventQueue()->pop(100000)) {
            if (event->getType() == "internet_connection_status")
                continue;
            m_last[event->getType()] = printed(*event);
            seen += (seen.empty() ? "" : " ") + event->getType();
        }
        return seen;
    }

    // The current profile with its options read again from its XML, as the
    // exported update builds it, changed by `change`.
    Profile edited(const std::function<void(qx::options::Options&)>& change)
    {
        const Profile current = app().getProfile();
        TiXmlElement element("profile");
        current.save(element);
        Profile copy(current);
        copy.load(element, false); // new record and options, not shared
        change(*copy.getConfig());
        return copy;
    }

    // The current profile backing up `folder` alone (every file of it).
    void backUpOnly(const std::string& folder)
    {
        app().updateCurrentProfile(edited([&](qx::options::Options& o) {
            const auto rule = o.getSyncRule(qx::options::FILE, qx::options::LOCAL);
            rule->getFilters().clear();
            rule->getTargetCollection()->clear();
            rule->getTargetCollection()->includeUri(W(folder));
        }));
    }

    // Runs the manual backup's engine as built now; answers the word of its
    // "sync_end" once the profile's summary that follows it has come.
    std::string runBackup()
    {
        const auto engine = app().getSyncEngine();
        if (!engine)
            return "no engine";
        app().getActionQueue()->push(engine);
        const std::string seen = waitFor("sync_end");
        if (seen.find("sync_end") == std::string::npos)
            return seen;
        waitFor("profile_last_backup_summary");
        const std::string& end = m_last["sync_end"];
        for (const char* word : {"COMPLETE", "INTERRUPTED"})
            if (end.find(word) != std::string::npos)
                return word;
        return end;
    }

    qx::test::ScopedMetaTag m_iterations{L"PASSWORD_KEY_ITERATIONS", L"1000"};
    TempDir m_dir;
    std::string m_home;
    ScopedHome m_scopedHome{m_home};
    std::string m_data;
    std::shared_ptr<OneVolume> m_volumes;
    qx::platform::VolumesEnv::Scoped m_scopedVolumes{m_volumes};
    std::map<std::string, std::string> m_last; // the last event of each type, printed
};

// The files below the folder, as paths relative to it, sorted.
std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    boost::system::error_code ec;
    for (boost::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (boost::filesystem::is_regular_file(it->path()))
            files.push_back(it->path().string().substr(folder.size() + 1));
    std::sort(files.begin(), files.end());
    return files;
}

[[maybe_unused]] bool anyFileHolds(const std::string& folder, const std::string& bytes)
{
    for (const std::string& file : filesBelow(folder))
        if (readFile(folder + "/" + file).find(bytes) != std::string::npos)
            return true;
    return false;
}

class ScopedBranding {
  public:
    explicit ScopedBranding(const std::wstring& branding) : m_old(qx::coreres::CoreRes::getBranding())
    {
        qx::coreres::CoreRes::setBranding(branding);
    }
    ~ScopedBranding() { qx::coreres::CoreRes::setBranding(m_old); }

  private:
    std::wstring m_old;
};

} // namespace

