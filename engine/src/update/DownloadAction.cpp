#include "update/DownloadAction.h"

#include "dbg/Log.h"
#include "tools/Strings.h"
#include "update/DownloadEvents.h"

#include <boost/filesystem/path.hpp>
#include <minizip/unzip.h>

#include <stdexcept>

namespace qx {
namespace update {

const char* const DownloadAction::kArchiveName = "update.zip";

namespace {

const wchar_t* const kTransferFailed = L"Can't download file from update server";

class OpenZip {
  public:
    explicit OpenZip(const std::wstring& path) : file_(unzOpen64(tools::narrowPath(path).c_str())) {}
    ~OpenZip()
    {
        if (file_)
            unzClose(file_);
    }
    OpenZip(const OpenZip&) = delete;
    OpenZip& operator=(const OpenZip&) = delete;
    unzFile get() const { return file_; }

  private:
    unzFile file_;
};

std::string currentName(unzFile zip)
{
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof name)
        throw std::runtime_error("Can't unzip downloaded file");
    return std::string(name, info.size_filename);
}

// The archive holds an application bundle: its first entry is the folder
// "<Name>.app/" and it has the entry "<Name>.app/Contents/MacOS/<Name>", the
// executable that the installation starts. Looks at the entries' names only;
// nothing is written.
void checkBundle(const std::wstring& archive, std::uint64_t maxEntries)
{
    OpenZip zip(archive);
    if (!zip.get())
        throw std::runtime_error("Can't open downloaded zipped file");
    if (unzGoToFirstFile(zip.get()) != UNZ_OK)
        throw std::runtime_error("Can't find file in downloaded zipped file");
    const std::string bundle = currentName(zip.get());
    const std::string suffix = ".app/";
    if (bundle.size() <= suffix.size() ||
        bundle.compare(bundle.size() - suffix.size(), suffix.size(), suffix) != 0 ||
        bundle.find('/') != bundle.size() - 1 || bundle.find('\\') != std::string::npos)
        throw std::runtime_error("Downloaded zipped file holds no application bundle");
    const std::string executable =
        bundle + "Contents/MacOS/" + bundle.substr(0, bundle.size() - suffix.size());
    std::uint64_t entries = 1;
    for (;;) {
        if (currentName(zip.get()) == executable)
            return;
        const int next = unzGoToNextFile(zip.get());
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        if (next != UNZ_OK)
            throw std::runtime_error("Can't open file in downloaded zipped file");
        if (++entries > maxEntries)
            throw std::runtime_error("Too many files in downloaded zipped file");
    }
    throw std::runtime_error("Downloaded application bundle has no executable");
}

} // namespace

DownloadAction::DownloadAction(std::shared_ptr<qx::events::EventQueue> queue, const std::wstring& folder,
                               const std::string& url)
    : client_(std::make_shared<HttpClientV2>(url)), queue_(queue), folder_(folder),
      emitter_(std::make_shared<DownloadEventEmitter>(queue))
{
    client_->addObserver(emitter_);
    client_->setMaxSize(limits_.maxArchiveBytes);
}

DownloadAction::~DownloadAction() = default;

void DownloadAction::setLimits(const Limits& limits)
{
    limits_ = limits;
    client_->setMaxSize(limits_.maxArchiveBytes);
}

void DownloadAction::stop()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    client_->stop();
}

bool DownloadAction::waitUntilEnded(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(stateMutex_);
    return ended_.wait_for(lock, bound, [this] { return !running_; });
}

std::wstring DownloadAction::getDownloadedFile() const
{
    return downloadedFile_;
}

void DownloadAction::createDownloadedZipFile(boost::filesystem::ofstream& stream)
{
    archive_ = (boost::filesystem::path(folder_) / kArchiveName).wstring();
    // A stream that did not open fails its first write: the client then ends
    // the transfer as an error.
    stream.open(boost::filesystem::path(archive_), std::ios::out | std::ios::binary | std::ios::trunc);
}

void DownloadAction::unzipDownloadedZipFile(boost::filesystem::ofstream& stream)
{
    checkBundle(archive_, limits_.unzip.maxEntries);
    const std::shared_ptr<HttpClientV2> client = client_;
    const std::wstring name = tools::FileSystemTools::unzipZipFileWithNameInFolder(
        stream, archive_, folder_, limits_.unzip, [client] { return client->isStopped(); });
    downloadedFile_ = (boost::filesystem::path(folder_) / name).wstring();
}

void DownloadAction::removeDownloadedZipFile(boost::filesystem::ofstream& stream)
{
    try {
        if (stream.is_open())
            stream.close();
        if (!archive_.empty())
            tools::FileSystemTools::remove(archive_);
    } catch (const std::exception&) {
        // Nothing more can be done about it here.
    }
}

void DownloadAction::execute()
{
    dbg::Log log("execute");
    {
        // Checked under the lock stop() takes: a stopped action never begins,
        // and one that begins is waited for.
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (client_->isStopped()) {
            log << "stopped before it began";
            return;
        }
        running_ = true;
    }
    struct Ended {
        DownloadAction& action;
        ~Ended()
        {
            {
                std::lock_guard<std::mutex> lock(action.stateMutex_);
                action.running_ = false;
            }
            action.ended_.notify_all();
        }
    } ended{*this};
    try {
        run();
    } catch (const std::exception& e) {
        log << "e.what() = " << e.what();
    }
}

void DownloadAction::run()
{
    dbg::Log log("run");
    if (client_->getProtocol() != HttpClientV2::HTTPS) {
        queue_->push(std::make_shared<DownloadErrorEvent>(L"1", kTransferFailed), false);
        return;
    }
    boost::filesystem::ofstream stream;
    // The archive goes whatever way the run ends.
    struct Cleanup {
        DownloadAction& action;
        boost::filesystem::ofstream& stream;
        ~Cleanup() { action.removeDownloadedZipFile(stream); }
    } cleanup{*this, stream};

    createDownloadedZipFile(stream);
    try {
        client_->download(stream);
    } catch (const std::exception& e) {
        log << "e.what() = " << e.what(); // reported by the emitter
        return;
    }
    // The last bytes reach the file only now: a failure here is a failed
    // transfer, never a shorter archive.
    stream.close();
    if (stream.fail()) {
        queue_->push(std::make_shared<DownloadErrorEvent>(L"1", kTransferFailed), false);
        return;
    }
    std::wstring file;
    try {
        unzipDownloadedZipFile(stream);
        file = downloadedFile_;
    } catch (const tools::FileSystemTools::UnzipStopped&) {
        queue_->push(std::make_shared<DownloadStoppedEvent>(), false);
        return;
    } catch (const std::exception& e) {
        log << "e.what() = " << e.what();
        queue_->push(std::make_shared<DownloadErrorEvent>(L"2", tools::widen(e.what())), false);
        return;
    }
    {
        // Decided under the lock stop() takes: once stopped, the folder may
        // be emptied by whoever stopped the run, so its bundle is never
        // announced.
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!client_->isStopped()) {
            queue_->push(std::make_shared<DownloadEndEvent>(file), false);
            return;
        }
    }
    downloadedFile_.clear();
    queue_->push(std::make_shared<DownloadStoppedEvent>(), false);
}

} // namespace update
} // namespace qx
