/*
 * Turns events into short text and builds the zip archives that the update tests compare and
 * serve. Events are saved to XML and flattened to one line each, and draining a queue joins those
 * lines into a single string. The recorder and the watcher collect events from other threads under
 * a mutex and wake whoever waits for a given type. Both remember what has already arrived, so a
 * wait started late still succeeds. Archives are written to a temporary file with minizip and
 * handed back as bytes.
 */
#include "UpdateTestSupport.h"

#include <boost/filesystem.hpp>
#include <minizip/zip.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = boost::filesystem;

namespace qx {
namespace test {

namespace {

// Goes by the ending, so "update_download_info" and "http_request_download_info" both count. The
// length test keeps compare() within the string and excludes a bare "_info".
bool isProgress(const std::string& type)
{
    return type.size() > 5 && type.compare(type.size() - 5, 5, "_info") == 0;
}

// Joins attributes as "a=1; b=2". skipType is for the event element, whose type eventText prints
// in front; on child elements an attribute named type is kept.
std::string attributes(const TiXmlElement& element, bool skipType)
{
    std::string text;
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        if (skipType && std::string(a->Name()) == "type")
            continue;
        text += (text.empty() ? "" : "; ") + std::string(a->Name()) + "=" + a->ValueStr();
    }
    return text;
}

} // namespace

// Gives type(content), with each child as name[attributes]=text. An error event becomes
// "update_check_error(error[code=1]=Connection aborted)", and an event with neither children nor
// further attributes is its type alone.
std::string eventText(const qx::events::IEvent& event)
{
    TiXmlElement element("event");
    event.save(element);
    std::string content = attributes(element, true);
    for (const TiXmlElement* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        std::string item = child->ValueStr();
        const std::string own = attributes(*child, false);
        if (!own.empty())
            item += "[" + own + "]";
        // A child that has elements of its own is printed as raw XML after the equals sign, since
        // the flat form has no way to show nesting.
        if (child->FirstChildElement()) {
            TiXmlPrinter printer;
            printer.SetStreamPrinting();
            for (const TiXmlElement* inner = child->FirstChildElement(); inner;
                 inner = inner->NextSiblingElement())
                inner->Accept(&printer);
            item += "=" + printer.Str();
        } else {
            // GetText() returns null for an element without text, which must not reach
            // std::string; such a child reads "name=".
            item += "=" + std::string(child->GetText() ? child->GetText() : "");
        }
        content += (content.empty() ? "" : "; ") + item;
    }
    return content.empty() ? event.getType() : event.getType() + "(" + content + ")";
}

// Empties the queue, so a second call shows only what came later. When collapsing, a run of
// progress events of one type becomes a single "type*", because their number depends on network
// timing.
std::string drain(qx::events::EventQueue& queue, bool collapseProgress)
{
    std::string text;
    std::string lastType;
    while (std::shared_ptr<qx::events::IEvent> event = queue.pop()) {
        const std::string type = event->getType();
        if (collapseProgress && isProgress(type)) {
            if (type != lastType)
                text += (text.empty() ? "" : " | ") + type + "*";
        } else {
            text += (text.empty() ? "" : " | ") + eventText(*event);
        }
        // Updated for every event, so progress that resumes after another event is shown again.
        lastType = type;
    }
    return text;
}

void HttpEventRecorder::notify(std::shared_ptr<qx::update::HttpEvent> event)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    // Notified after the lock is released, so that a woken waiter can take the mutex at once.
    arrived_.notify_all();
}

// Returns a copy made under the lock, which lets sequence() walk it while more events arrive.
std::vector<std::shared_ptr<qx::update::HttpEvent>> HttpEventRecorder::events() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

// Types only, separated by spaces, with each run of progress events shown once and marked by a
// star.
std::string HttpEventRecorder::sequence() const
{
    std::string text;
    std::string lastType;
    for (const auto& event : events()) {
        const std::string type = event->getType();
        if (!(isProgress(type) && type == lastType))
            text += (text.empty() ? "" : " ") + type + (isProgress(type) ? "*" : "");
        lastType = type;
    }
    return text;
}

bool HttpEventRecorder::waitFor(const std::string& type, std::chrono::seconds bound)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before sleeping and after each wake-up, with the mutex held. If the
    // type has not come within the bound, the result is false.
    return arrived_.wait_for(lock, bound, [&] {
        for (const auto& event : events_)
            if (event->getType() == type)
                return true;
        return false;
    });
}

void QueueWatcher::notify(std::shared_ptr<qx::events::EventQueueMsg> message)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        types_.push_back(message->getEvent()->getType());
    }
    arrived_.notify_all();
}

bool QueueWatcher::waitFor(const std::string& type, std::chrono::seconds bound)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, bound,
                             [&] { return std::find(types_.begin(), types_.end(), type) != types_.end(); });
}

// Lets the next waitFor() count only events that arrive from now on.
void QueueWatcher::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    types_.clear();
}

std::string makeZip(const std::vector<ZipEntry>& entries, bool compress)
{
    const fs::path path = fs::temp_directory_path() / fs::unique_path("qxzip-%%%%-%%%%.zip");
    zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("test zip: cannot create");
    const int method = compress ? Z_DEFLATED : 0;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info = {};
        // The Unix mode sits in the upper 16 bits of the external attributes: S_IFREG | 0644 is
        // 0x81A4 and is stored as 0x81A40000.
        info.external_fa = static_cast<uLong>(e.mode) << 16;
        // The high byte names the system that wrote the entry, and readers take the mode as a Unix
        // one only when it is 3. With a mode the value is 3 * 256 + 20 = 788; with mode 0 no Unix
        // host is claimed.
        const uLong madeBy = e.mode ? (3u << 8) | 20 : 20; // 3: Unix host
        if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                    compress ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0) != ZIP_OK ||
            (!e.data.empty() &&
             zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK) ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("test zip: cannot add " + e.name);
    }
    // Closing writes the archive's central directory, so the file must not be read before this
    // succeeds.
    if (zipClose(zip, nullptr) != ZIP_OK)
        throw std::runtime_error("test zip: cannot close");
    std::ifstream in(path.string(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    fs::remove(path);
    return bytes.str();
}

// Three folders followed by two files; UpdateManagerTest subtracts those three folders when it
// counts. Contents/Resources has no entry of its own, so an unpacker has to create it from the
// file's path.
std::vector<ZipEntry> bundleEntries(const std::string& name)
{
    const std::string bundle = name + ".app/";
    return {{bundle, "", S_IFDIR | 0755},
            {bundle + "Contents/", "", S_IFDIR | 0755},
            {bundle + "Contents/MacOS/", "", S_IFDIR | 0755},
            {bundle + "Contents/MacOS/" + name, "#!/bin/sh\necho new version\n", S_IFREG | 0755},
            {bundle + "Contents/Resources/notes.txt", "what is new", S_IFREG | 0644}};
}

// Bytes that compress badly yet are the same on every run, because the seed is fixed. The seed
// must not be zero: shifts and exclusive-ors would then give zero forever.
std::string noise(std::size_t size)
{
    std::string data(size, '\0');
    unsigned x = 2463534242u;
    for (char& c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return data;
}

} // namespace test
} // namespace qx
