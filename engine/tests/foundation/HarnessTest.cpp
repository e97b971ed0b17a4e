// ctest-label: integration
// The engine foundation end to end: a harness pushes file, digest and
// archive actions on an action queue served by a worker, and receives their
// events as XML documents through the host callback.

#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "events/BasicEvent.h"
#include "events/EventQueue.h"
#include "support/ScratchFolder.h"
#include "tools/FileSystemTools.h"
#include "tools/Sha256.h"
#include "tools/Strings.h"

#include <boost/filesystem.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <tinyxml.h>

namespace fs = boost::filesystem;
using namespace qx;
using qx::test::readFile;
using qx::test::ScratchFolder;
using qx::test::writeFile;

namespace {

// An event with one attribute besides its type.
class ValueEvent : public events::BasicEvent {
  public:
    ValueEvent(const std::string& type, const std::string& value) : BasicEvent(type), m_value(value) {}
    void save(TiXmlElement& element) const override
    {
        // The base class writes its part first, and the value is then added to the same element.
        BasicEvent::save(element);
        element.SetAttribute("value", m_value);
    }

  private:
    std::string m_value;
};

// An action running a piece of work and reporting its result as an event.
class WorkAction : public actions::IAction {
  public:
    WorkAction(std::shared_ptr<events::EventQueue> queue, std::string type, std::function<std::string()> work)
        : m_queue(std::move(queue)), m_type(std::move(type)), m_work(std::move(work))
    {
    }
    // Runs the work on the worker's thread. If the work throws, the push is never reached and no
    // event of this type appears; the failing copy below arrives as an exception event instead.
    void execute() override { m_queue->push(std::make_shared<ValueEvent>(m_type, m_work())); }

  private:
    std::shared_ptr<events::EventQueue> m_queue;
    std::string m_type;
    std::function<std::string()> m_work;
};

// The host: collects the documents the callback receives.
struct Host {
    boost::mutex mutex;
    boost::condition_variable arrived;
    std::vector<std::string> types;
    std::vector<std::string> values;

    // Static because the event queue takes a plain function. The Host travels as the untyped
    // userData pointer and so has to outlive the registration.
    static void callback(const wchar_t* event, void* userData)
    {
        Host& host = *static_cast<Host*>(userData);
        TiXmlDocument document;
        document.Parse(tools::narrow(event).c_str());
        const TiXmlElement* root = document.RootElement();
        // Parsing is done before the lock is taken. Both lists are filled under the same lock, so
        // an index means the same event in each.
        boost::lock_guard<boost::mutex> lock(host.mutex);
        // A document without the expected form is recorded as a question mark and not dropped, so
        // it still counts for waitFor and shows up in the comparison.
        host.types.push_back(
            root && root->ValueStr() == "event" && root->Attribute("type") ? root->Attribute("type") : "?");
        const TiXmlElement* exception = root ? root->FirstChildElement("exception") : nullptr;
        // An exception event carries its number in a child element, which takes precedence. Other
        // events give their value attribute, and a missing one becomes an empty string.
        const char* value = exception ? exception->Attribute("code")
                            : root    ? root->Attribute("value")
                                      : nullptr;
        host.values.push_back(value ? value : "");
        host.arrived.notify_all();
    }
    bool waitFor(size_t count)
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        // The condition is tested before waiting, so events that arrived earlier are not missed.
        // The time limit turns a lost event into a failed test and not an endless wait.
        return arrived.wait_for(lock, boost::chrono::seconds(60), [&] { return types.size() >= count; });
    }
};

TEST(FoundationHarness, FileDigestAndArchiveActionsReportThroughTheCallback)
{
    ScratchFolder scratch;
    const std::string content(200000, 'q');
    writeFile(scratch / "source.bin", content);
    {
        zipFile zip = zipOpen64((scratch / "update.zip").c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        zip_fileinfo info = {};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, "App.app/Contents/MacOS/App", &info, nullptr, 0, nullptr, 0,
                                        nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, "binary", 6), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        // zipClose writes the archive's central directory, so the file can only be read as a zip
        // after this call.
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }

    // Declared before the queues and the worker and therefore destroyed after them, since the
    // callback holds a pointer to it.
    Host host;
    auto events = std::make_shared<events::EventQueue>();
    events->setEventCallBack(&Host::callback, &host);
    auto queue = std::make_shared<actions::ActionQueue>();
    actions::ActionThread worker(events, queue);
    worker.run();

    const fs::path root = scratch.path();
    const std::wstring source = (root / "source.bin").wstring();
    const std::wstring copy = (root / "out" / "copy.bin").wstring();
    // The lambdas capture by value because they run later on another thread. Their order counts
    // too: this one creates the copy that the digest actions read.
    queue->push(std::make_shared<WorkAction>(events, "copied", [=] {
        tools::FileSystemTools::create_directories((root / "out").wstring());
        tools::FileSystemTools::copy_file(source, copy);
        return std::string("ok");
    }));
    queue->push(
        std::make_shared<WorkAction>(events, "digest", [=] { return tools::Sha256::compute(copy, true); }));
    // The source is missing, so copy_file throws and the string below is never returned. The
    // destination is the good copy on purpose, so that the last digest can show whether it was
    // harmed.
    queue->push(std::make_shared<WorkAction>(events, "copied", [=] {
        tools::FileSystemTools::copy_file((root / "missing.bin").wstring(), copy);
        return std::string("unexpected");
    }));
    queue->push(std::make_shared<WorkAction>(events, "unzipped", [=] {
        boost::filesystem::ofstream stream;
        return tools::narrow(tools::FileSystemTools::unzipZipFileWithNameInFolder(
            stream, (root / "update.zip").wstring(), (root / "out").wstring()));
    }));
    queue->push(
        std::make_shared<WorkAction>(events, "digest", [=] { return tools::Sha256::compute(copy, false); }));

    // One event is expected for each of the five actions. Waiting comes before finish, so the
    // result does not depend on what the worker does with actions still in the queue.
    ASSERT_TRUE(host.waitFor(5));
    worker.finish();
    worker.join();
    // Taken away only after join, when the worker can no longer deliver an event.
    events->removeEventCallBack();

    // Computed from the bytes in memory, so it does not depend on the copy or on reading files.
    const std::string digest = tools::Sha256::compute(content);
    // One worker takes the actions in the order they were pushed. The third shows as an exception,
    // and the two after it prove that the worker carries on after a failure.
    EXPECT_EQ(host.types, (std::vector<std::string>{"copied", "digest", "exception", "unzipped", "digest"}));
    EXPECT_EQ(host.values[0], "ok");
    EXPECT_EQ(host.values[1], digest);
    // The copy table reports a missing source as "no such device or address".
    EXPECT_EQ(host.values[2], "6");
    EXPECT_EQ(host.values[3], "App.app/Contents/MacOS/App");
    EXPECT_EQ(host.values[4], digest) << "the failed copy left the earlier copy whole";
    EXPECT_EQ(readFile(scratch / "out" / "App.app" / "Contents" / "MacOS" / "App"), "binary");
}

} // namespace
