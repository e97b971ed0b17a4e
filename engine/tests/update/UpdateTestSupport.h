#pragma once
// What the update tests share: events written as short texts, the events
// of a queue or of an HTTP client as one line, and zip archives made here.

#include "events/EventQueue.h"
#include "events/IObserver.h"
#include "update/HttpEvent.h"

#include <boost/filesystem/path.hpp>
#include <tinyxml.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qx {
namespace test {

// An event as its type followed, in parentheses, by what its save writes:
// attributes other than "type" and children as name=text (a child's own
// attributes in brackets), separated by "; ". An event without content is
// its type alone. Example:
//   update_download_error(error[code=2]=Unsafe file name in downloaded zipped file)
std::string eventText(const qx::events::IEvent& event);

// The events of the queue, popped, as eventText joined by " | ". With
// `collapseProgress`, a run of progress events ("..._info") becomes its type
// followed by "*", so that a sequence does not depend on how often libcurl
// reports.
std::string drain(qx::events::EventQueue& queue, bool collapseProgress = true);

// The events an HTTP client notifies, kept in order; any thread may wait
// for one of a type.
class HttpEventRecorder : public qx::events::IObserver<qx::update::HttpEvent> {
  public:
    void notify(std::shared_ptr<qx::update::HttpEvent> event) override;

    std::vector<std::shared_ptr<qx::update::HttpEvent>> events() const;
    // Type words joined by " ", progress runs collapsed to "http_download_info*".
    std::string sequence() const;
    // True when an event of that type arrived within the bound.
    bool waitFor(const std::string& type, std::chrono::seconds bound = std::chrono::seconds(20));

  private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::shared_ptr<qx::update::HttpEvent>> events_;
};

// Tells when an event of a type has been pushed on a queue it watches.
class QueueWatcher : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override;
    bool waitFor(const std::string& type, std::chrono::seconds bound = std::chrono::seconds(20));
    // Forgets the events seen so far.
    void clear();

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> types_;
};

struct ZipEntry {
    std::string name;
    std::string data;
    unsigned mode = 0; // Unix mode kept in the entry (0: none)
};

// The bytes of a zip archive holding the entries in order (stored when
// `compress` is false).
std::string makeZip(const std::vector<ZipEntry>& entries, bool compress = true);

// A bundle "<name>.app/" with its executable and one resource.
std::vector<ZipEntry> bundleEntries(const std::string& name);

// Bytes that do not compress.
std::string noise(std::size_t size);

} // namespace test
} // namespace qx
