// ctest-label: integration
// The backup device failing under the exported functions, as a user meets
// it: an ext4 image mounted through a loop device in a private mount
// namespace, at a folder of the temporary tree (anywhere, as an fstab entry
// mounts a disk, not below /media), with the engine's data folder on it.
// The device goes away during a run (unmounted lazily, its mount point left
// behind or removed too; between two files, or in the middle of one file's
// copy), or fills up; a later process opens the full backup and restores
// from it by an id the first one reported.
// Each process of the scenario is a child of the test; the engine lives and
// dies there.

#include "api/BackedUpFixture.h"

#include "app/Application.h"
#include "engine/AbstractSyncItemEvent.h"
#include "events/EventQueue.h"
#include "events/IObserver.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using qx::app::Application;
using qx::engine::AbstractSyncItemEvent;
using namespace qxtest;

namespace {

// Calls the function with every event pushed into the engine's queue, on the
// thread that pushes it.
class EachEvent : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    explicit EachEvent(std::function<void(const qx::events::IEvent&)> body) : m_body(std::move(body)) {}
    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override { m_body(*message->getEvent()); }

  private:
    std::function<void(const qx::events::IEvent&)> m_body;
};

// Holds every open of one file until `hook` has been asked about it: the
// thread that opens the file waits in open() meanwhile (a permission event
// of fanotify), so the hook acts at a known point of the opener's work. The
// hook answers whether it is done; from then on opens pass unasked. Throws
// SkipInChild where the system gives no permission events.
class OpenGate {
  public:
    OpenGate(const std::string& file, std::function<bool()> hook) : m_hook(std::move(hook))
    {
        m_fanotify = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
        if (m_fanotify < 0)
            throw SkipInChild("no fanotify permission events here");
        if (::fanotify_mark(m_fanotify, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0 ||
            ::pipe2(m_stop, O_CLOEXEC) != 0) {
            ::close(m_fanotify);
            throw SkipInChild("no fanotify permission events on " + file);
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~OpenGate()
    {
        const char stop = 's';
        (void)!::write(m_stop[1], &stop, 1);
        m_thread.join();
        ::close(m_fanotify);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    OpenGate(const OpenGate&) = delete;
    OpenGate& operator=(const OpenGate&) = delete;

  private:
    void serve()
    {
        bool done = false;
        for (;;) {
            pollfd fds[2] = {{m_fanotify, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents != 0)
                return;
            if ((fds[0].revents & POLLIN) == 0)
                continue;
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t got = ::read(m_fanotify, buffer, sizeof buffer);
            if (got <= 0)
                continue;
            auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
            for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->mask & FAN_OPEN_PERM) {
                    if (!done)
                        done = m_hook();
                    const fanotify_response allow{event->fd, FAN_ALLOW};
                    (void)!::write(m_fanotify, &allow, sizeof allow);
                }
                if (event->fd >= 0)
                    ::close(event->fd);
            }
        }
    }

    std::function<bool()> m_hook;
    int m_fanotify = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// The text of an "exception" event (its element's text).
std::string exceptionText(const std::wstring& event)
{
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(event).c_str());
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* element = root ? root->FirstChildElement("exception") : nullptr;
    return element && element->GetText() ? element->GetText() : "";
}

// The text of a child element of an event document.
std::string field(const std::wstring& event, const char* name)
{
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(event).c_str());
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* element = root ? root->FirstChildElement(name) : nullptr;
    return element && element->GetText() ? element->GetText() : "";
}

// The code of an "exception" event.
std::string exceptionCode(const std::wstring& event)
{
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(event).c_str());
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* element = root ? root->FirstChildElement("exception") : nullptr;
    return element && element->Attribute("code") ? element->Attribute("code") : "?";
}

bool opened(const std::vector<std::wstring>& events)
{
    return !events.empty() && typeOf(events.back()) == L"profile_loaded";
}

class FailingDevice : public BackedUpFixture {
  protected:
    // Files f000.txt, f001.txt, ... of `size` bytes below source() (a kind
    // of file the default profile backs up); sparse, so that making them
    // writes nothing.
    void makeFiles(int count, std::size_t size)
    {
        ::mkdir(source().c_str(), 0755);
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d.txt", i);
            const int fd = ::open((source() + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0)
                throw std::runtime_error("cannot make the source files");
            ::close(fd);
        }
    }

    // The engine started on the data folder; "" or what went wrong. No
    // assertion: it runs in a child.
    std::string start()
    {
        if (str(qxBackup_Setup(L"1")).find(L"started=\"true\"") == std::wstring::npos)
            return "no setup";
        qxBackup_Start(wdataPath().c_str(), L"", L"PID", L"1.0");
        return waitForEvent(L"engine_started").empty() ? "not started" : "";
    }

    // A profile "P" (made when asked) opened; the events until it loaded,
    // or failed to (none when neither came).
    std::vector<std::wstring> open(bool make)
    {
        if (make && str(qxBackup_CreateProfile(L"P", L"", nullptr)) != L"SUCCESS")
            return {};
        qxBackup_SetCurrentProfile(L"P", L"");
        return waitForOneOf({L"profile_loaded", L"Options_File_Missing"});
    }

    // The current profile backs up source().
    void target()
    {
        qxBackup_OptionsClearTargets(L"FILE", L"LOCAL");
        qxBackup_OptionsAddTarget(L"FILE", L"LOCAL", W(source()).c_str(), true);
        const std::wstring profile = str(qxBackup_ReadProfile(nullptr));
        qxBackup_UpdateCurrentProfile(profile.c_str());
    }

    std::string image(int n) const { return dir() / ("device-" + std::to_string(n) + ".img"); }

    // In a child with private mounts: the image mounted on the data folder,
    // the engine started there and a new profile "P" opened that backs up
    // source(); "" or what went wrong.
    std::string startOnNewProfile(const std::string& img, int megabytes)
    {
        mountImage(img, dataPath(), "ext4", megabytes);
        const std::string failed = start();
        if (!failed.empty())
            return failed;
        if (!opened(open(true)))
            return "not opened";
        target();
        return "";
    }
};

} // namespace

// Unplugged anywhere, even where no rule of mount points reaches (a plain
// folder of the computer), the run ends "INTERRUPTED", the host hears
// "unplugged_device", and nothing of the backup lands on the computer's own
// disk below the bare mount point; the same when the mount point is gone too.
TEST_F(FailingDevice, UnpluggedWhereverItWasMountedTheRunEndsAndNothingLandsOnTheComputer)
{
    const struct {
        const char* what;
        bool removeMountPoint;
    } cases[] = {{"the mount point left behind", false}, {"the mount point removed", true}};
    makeFiles(40, 64 << 10);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::mkdir(dataPath().c_str(), 0700);
        const std::string img = image(++n);
        QX_RUN_IN_CHILD(r, kPrivateMounts, [&]() -> std::string {
            const std::string failed = startOnNewProfile(img, 64);
            if (!failed.empty())
                return failed;
            // Gone while the sixth file is being backed up.
            const std::string mountPoint = dataPath();
            std::atomic<bool> done{false};
            const auto unplug = std::make_shared<EachEvent>([&](const qx::events::IEvent& event) {
                const auto* item = dynamic_cast<const AbstractSyncItemEvent*>(&event);
                if (item && item->getStatus() == AbstractSyncItemEvent::BACKINGUP &&
                    item->getUri().size() > 9 && item->getUri().compare(item->getUri().size() - 9, 9, "/f005.txt") == 0 &&
                    !done.exchange(true)) {
                    ::umount2(mountPoint.c_str(), MNT_DETACH);
                    if (c.removeMountPoint)
                        ::rmdir(mountPoint.c_str());
                }
            });
            Application::getInstance().getEventQueue()->addObserver(unplug);
            const std::vector<std::wstring> events = backUp();
            if (events.empty())
                return std::string("no sync_end");
            bool unplugged = false;
            for (const std::wstring& event : events)
                unplugged = unplugged || typeOf(event) == L"unplugged_device";
            if (!unplugged)
                unplugged = !waitForEvent(L"unplugged_device").empty();
            return field(events.back(), "status") + "|" + (unplugged ? "unplugged_device" : "no unplugged_device") +
                   "|" +
                   (c.removeMountPoint ? (exists(mountPoint) ? "made again" : "no mount point")
                                       : "below the mount point: " + listing(mountPoint));
        });
        EXPECT_EQ(std::string("INTERRUPTED|unplugged_device|") +
                      (c.removeMountPoint ? "no mount point" : "below the mount point: "),
                  r.text);
    }
}

// Unplugged while a file is being copied (after its copy was begun beside
// it under the engine's temporary name, before it took its own): the run
// tells the host why it stopped with an "exception" that names the file as
// it lies in the backup, never the temporary name, then "unplugged_device".
TEST_F(FailingDevice, UnpluggedDuringACopyTheExceptionNamesTheFileInTheBackup)
{
    makeFiles(8, 64 << 10);
    ::mkdir(dataPath().c_str(), 0700);
    const std::string img = image(1);
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&]() -> std::string {
        const std::string failed = startOnNewProfile(img, 64);
        if (!failed.empty())
            return failed;
        // The mirror's folder of the sources.
        const std::string mirror = dataPath() + "/My Backup/P/FILES" + source();
        const std::string mountPoint = dataPath();
        // The engine opens f005.txt to copy it: gone then if its copy was
        // begun.
        OpenGate gate(source() + "/f005.txt", [&] {
            const std::string there = listing(mirror);
            if (there.find(".f005.txt.") == std::string::npos && unnamedFilesIn(mirror).empty())
                return false;
            ::umount2(mountPoint.c_str(), MNT_DETACH);
            return true;
        });
        const std::vector<std::wstring> events = backUp();
        if (events.empty())
            return std::string("no sync_end");
        // The unplug watcher looks once a second: its event may come before
        // the run's end or after it.
        bool unplugged = false;
        std::string out;
        for (const std::wstring& event : events) {
            const std::wstring type = typeOf(event);
            if (type == L"exception")
                out += "exception " + exceptionCode(event) + " [" + exceptionText(event) + "]|";
            else if (type == L"sync_end")
                out += "sync_end|";
            unplugged = unplugged || type == L"unplugged_device";
        }
        if (!unplugged)
            unplugged = !waitForEvent(L"unplugged_device").empty();
        return out + (unplugged ? "unplugged_device" : "no unplugged_device");
    });
    const std::string mirror = dataPath() + "/My Backup/P/FILES" + source();
    EXPECT_EQ("exception 2 [Failed to write to destination\nPath1: " + mirror +
                  "/f005.txt]|sync_end|unplugged_device",
              r.text);
}

// A device of 100 MiB and 400 MiB to back up: the first file that does not
// fit ends the run ("sync_end" at once, no later file tried). Filled up to
// its last block, the device still opens its profile in a new process (the
// space problem told on its own, as "exception" 28) and is restored from by
// an id that the first process reported, with nobody browsing to it first.
TEST_F(FailingDevice, AFullDeviceEndsTheRunAtOnceAndStillOpensAndRestores)
{
    makeFiles(100, 4 << 20);
    const std::string img = image(1);
    QX_RUN_IN_CHILD(first, kPrivateMounts, [&]() -> std::string {
        const std::string failed = startOnNewProfile(img, 100);
        if (!failed.empty())
            return failed;
        const std::vector<std::wstring> events = backUp();
        if (events.empty())
            return std::string("no sync_end");
        int full = 0, triedAfter = 0;
        std::string exceptions, backedUp;
        for (const std::wstring& event : events) {
            if (typeOf(event) == L"exception")
                exceptions += " " + exceptionCode(event);
            if (typeOf(event) != L"sync_item")
                continue;
            const std::string status = field(event, "status");
            if (status == "ERROR_DISK_FULL")
                ++full;
            else if (full > 0 && status == "BACKINGUP")
                ++triedAfter;
            const std::string uri = field(event, "uri");
            if (status == "BACKEDUP" && uri.size() > 9 && uri.compare(uri.size() - 9, 9, "/f000.txt") == 0)
                backedUp = field(event, "id");
        }
        // What is left filled, as the user's other files would.
        const int fd = ::open((dataPath() + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(1 << 20, 'x');
        for (std::size_t size = block.size(); size > 0; size /= 16)
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        ::fsync(fd);
        ::close(fd);
        return field(events.back(), "status") + "|" + std::to_string(full) + " disk full, " +
               std::to_string(triedAfter) + " tried after|exception" + exceptions + "|" + backedUp;
    });
    const std::string::size_type bar = first.text.rfind('|');
    ASSERT_NE(bar, std::string::npos) << first.text;
    EXPECT_EQ("INTERRUPTED|1 disk full, 0 tried after|exception 28", first.text.substr(0, bar));
    // The id the engine reported for the computer's file is the backup's too.
    const std::string reported = first.text.substr(bar + 1);
    ASSERT_EQ(0u, reported.find("HPFS:")) << reported;
    const std::string id = "SPFS:" + reported.substr(5);

    QX_RUN_IN_CHILD(second, kPrivateMounts, [&]() -> std::string {
        mountImage(img, dataPath(), "ext4", 100);
        const std::string failed = start();
        if (!failed.empty())
            return failed;
        std::string out;
        for (const std::wstring& event : open(false)) {
            if (typeOf(event) == L"profile_loaded" || typeOf(event) == L"Options_File_Missing")
                out += qx::tools::narrow(typeOf(event)) + "|";
            if (typeOf(event) == L"exception")
                out += "exception " + exceptionCode(event) + "|";
        }
        const std::string restored = dir() / "restored";
        const std::wstring targets = W("<targets><target>" + id + "</target></targets>");
        const std::wstring answer =
            str(qxBackup_StartRestoreFromIdList(targets.c_str(), L"SPFS", W(restored).c_str(), true));
        if (!answer.empty())
            return out + "restore refused: " + qx::tools::narrow(answer);
        if (!exists(restored + "/f000.txt"))
            return out + "nothing restored: " + treeOf(restored);
        return out +
               (readFile(restored + "/f000.txt") == std::string(4 << 20, '\0') ? "restored whole" : "restored cut");
    });
    EXPECT_EQ("exception 28|profile_loaded|restored whole", second.text);
}
