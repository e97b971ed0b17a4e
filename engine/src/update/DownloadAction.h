#pragma once
// Downloads a new version of the application and unpacks it into the
// download folder, reporting on the given queue (DownloadEvents.h):
//
//   begin, progress while the body arrives, then exactly one of
//   update_download_end        with the unpacked bundle's path
//   update_download_error "1"  the transfer failed (connection, status, TLS,
//                              a write to the folder that failed, such as a
//                              full disk), or the address is not https
//   update_download_error "2"  the archive failed its checks or could not be
//                              unpacked
//   update_download_stopped    stop() was called while the archive arrived
//                              or was unpacked (never an end after a stop)
//
// The archive is fetched only over verified HTTPS (a plain-http address
// gives error "1" "Can't download file from update server" before anything
// is fetched or created) into "update.zip" in the download folder, never a
// name taken from the address. Nothing is unpacked before the archive has
// passed its checks:
// - its length is bounded (Limits::maxArchiveBytes; error "2" "Downloaded
//   zipped file is too large", also when the service announces more);
// - its first entry is a bundle folder "<Name>.app/" and it holds the
//   bundle's executable "<Name>.app/Contents/MacOS/<Name>";
// - the file-system tools' unpacker then refuses entries that would leave
//   the folder (absolute, ".."), links and special files, and archives over
//   the entry and size bounds (Limits::unzip), and moves nothing into the
//   folder unless the whole archive unpacked.
// "update.zip" is removed after every run, whatever its outcome; a refused
// archive leaves nothing of itself in the folder.
//
// A stop asked before the run begins keeps it from beginning (nothing is
// pushed); during the unpacking it ends the unpacking, and nothing of the
// archive reaches the folder.
//
// Threads: execute runs on the worker of the framework application's action
// queue, where the client's events and every push happen; stop and
// waitUntilEnded may be called from any thread but that worker (stop only
// sets the client's stop flag). The downloaded file is read after the run.

#include "actions/IAction.h"
#include "events/EventQueue.h"
#include "tools/FileSystemTools.h"
#include "update/DownloadEventEmitter.h"
#include "update/HttpClientV2.h"

#include <boost/filesystem/fstream.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace update {

class DownloadAction : public qx::actions::IAction {
  public:
    struct Limits {
        std::uint64_t maxArchiveBytes = 1ull << 30;
        tools::FileSystemTools::UnzipLimits unzip;
    };

    static const char* const kArchiveName; // "update.zip"

    // Throws std::invalid_argument "Malformed URL: <url>" (before anything
    // is queued).
    DownloadAction(std::shared_ptr<qx::events::EventQueue> queue, const std::wstring& folder,
                   const std::string& url);
    ~DownloadAction() override;

    // Runs the download; never throws.
    void execute() override;
    virtual void stop();
    // After stop(): waits, at most `bound`, until a run that had begun has
    // ended. True when no run is in progress any more (none will begin).
    bool waitUntilEnded(std::chrono::milliseconds bound);
    // The unpacked bundle (the folder joined with the archive's first entry);
    // empty until a run succeeded.
    virtual std::wstring getDownloadedFile() const;

    // The three steps of execute, on the run's stream.
    virtual void createDownloadedZipFile(boost::filesystem::ofstream& stream);
    virtual void unzipDownloadedZipFile(boost::filesystem::ofstream& stream);
    virtual void removeDownloadedZipFile(boost::filesystem::ofstream& stream);

    void setLimits(const Limits& limits);

  private:
    void run();

    std::shared_ptr<HttpClientV2> client_;
    std::shared_ptr<qx::events::EventQueue> queue_;
    std::wstring folder_;
    std::shared_ptr<DownloadEventEmitter> emitter_;
    std::wstring archive_;
    std::wstring downloadedFile_;
    Limits limits_;

    std::mutex stateMutex_; // guards running_; a run begins only unstopped
    std::condition_variable ended_;
    bool running_ = false;
};

} // namespace update
} // namespace qx
