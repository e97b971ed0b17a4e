// The file transfers of the storage client: uploads, downloads, the stop
// flag and the network timing log. The requests are in BrivekRawDriver.cpp.

#include "orbeli/BrivekRawDriver.h"

#include "dao/ConveyorCheckException.h"
#include "dao/EvpDigest.h"
#include "dao/IInputStream.h"
#include "dao/IOutputStream.h"
#include "dao/MemoryInputStream.h"
#include "dbg/Log.h"
#include "diskfiledao/InputDiskFileStream.h"
#include "orbeli/BrivekOat.h"
#include "orbeli/BrivekRawDriverException.h"
#include "orbeli/ServiceHandle.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Md5.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/filesystem/operations.hpp>
#include <curl/curl.h>
#include <tinyxml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <exception>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace qx {
namespace orbeli {

using platform::ErrorCodes;
using tools::FileException;
using tools::TiXmlTools;

namespace {

const char* const kNetworkLogName = "orbeliNetworkLog.txt";
const char* const kStopped = "stopped operation";
const char* const kSizeChanged = "The source changed size while it was copied";
// Bound, in bytes, of the error page kept in memory; what arrives beyond it is dropped while the
// transfer goes on.
const std::size_t kErrorPageLimit = 65536;

// Changes only A to F, so "3AF0" becomes "3af0" and the length stays the same.
std::string lowerHex(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The two sides may write one MD5 in different letter case, so "AB" and "ab" must count as equal.
bool sameDigest(const std::string& a, const std::string& b)
{
    return lowerHex(a) == lowerHex(b);
}

// A digest text goes into a header line: only hexadecimal digits may.
void checkDigestText(const std::string& md5)
{
    // A line break in the text would end the Content-MD5 line and begin another header. Both
    // letter cases pass.
    if (md5.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::invalid_argument("BrivekRawDriver::putFile : the MD5 is not hexadecimal = " + md5);
}

// Local time as 2011-Mar-07 09:15:02, with English month names whatever
// the process's locale.
std::string logDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    // The reentrant form fills the caller's struct, so threads that log at once don't share the
    // static buffer of localtime.
    localtime_r(&now, &local);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&local, "%Y-%b-%d %H:%M:%S");
    return out.str();
}

// Appends the text to the network log; any failure is ignored.
void appendToNetworkLog(const std::string& text)
{
    try {
        const std::string folder = tools::narrowPath(tools::FileSystemTools::getTempPath());
        const std::string file = folder + "/" + kNetworkLogName;
        // O_APPEND puts each write at the current end of the file, O_NOFOLLOW refuses a symbolic
        // link as the last path component, and mode 0600 leaves a newly created file to its owner.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        struct stat status;
        // A device or a pipe under this name is closed again without a write.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            std::size_t done = 0;
            while (done < text.size()) {
                // A write may take less than asked: if 200 of 300 bytes are taken, the next round
                // offers the last 100. A signal (EINTR) repeats the round, while another error
                // gives up the rest.
                const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
        }
        ::close(fd);
    } catch (...) {
    }
}

} // namespace

// What the callbacks of one transfer share with the operation that runs it.
struct BrivekRawDriver::Transfer {
    explicit Transfer(BrivekRawDriver& client_) : client(&client_) {}
    BrivekRawDriver* client;
    bool stopSeen = false;       // a callback aborted because of a stop
    std::exception_ptr failure;  // a stream's exception, thrown on once libcurl returned
};

struct BrivekRawDriver::UploadContext : Transfer {
    // size must be the number announced to libcurl, because read_callback counts remaining down
    // from it to notice a source of another length.
    UploadContext(BrivekRawDriver& client_, std::shared_ptr<dao::IInputStream> input_, std::uint64_t size,
                  const std::wstring& fileName_)
        : Transfer(client_), input(std::move(input_)), remaining(size), fileName(fileName_)
    {
    }
    std::shared_ptr<dao::IInputStream> input;
    std::uint64_t remaining; // bytes still to send
    std::wstring fileName;
};

struct BrivekRawDriver::DownloadContext : Transfer {
    // digest_ is false when the caller has no MD5 to compare; the blocks are then not hashed.
    DownloadContext(BrivekRawDriver& client_, std::shared_ptr<dao::IOutputStream> output_, bool digest_)
        : Transfer(client_), output(std::move(output_)), digest(dao::EvpDigest::md5()), digesting(digest_)
    {
    }
    std::shared_ptr<dao::IOutputStream> output;
    // Stays false for an answer without a body; getFile then asks the handle for the status
    // itself.
    bool statusChecked = false;
    long status = 0;          // set with the first received bytes
    bool errorPage = false;   // the body is an error page, never content
    std::string page;         // its beginning
    dao::EvpDigest digest;
    bool digesting;
};

namespace {

// Declared ahead because watchStop needs its address before the definition below.
int progressCallback(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

} // namespace

// The settings of one transfer on the shared handle, put back to those of
// the plain requests when the transfer is over, whatever its outcome: the
// next request must carry no upload mode, header, callback or context of
// this one.
class BrivekRawDriver::TransferSettings {
  public:
    // Changes no option yet; upload or download does that. The options sit on the client's one
    // handle and no lock is taken here, so two transfers of one client must not overlap.
    explicit TransferSettings(BrivekRawDriver& client) : handle_(*client.handle), curl_(client.handle->get()) {}
    ~TransferSettings()
    {
        curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
        // An upload turns the request into a PUT; this makes it a GET again.
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        // libcurl keeps the pointer to the list and not a copy, so the list is detached here
        // before it is freed below.
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(curl_, CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr));
        curl_easy_setopt(curl_, CURLOPT_READDATA, static_cast<void*>(nullptr));
        // -1 is libcurl's value for an unknown size; the length of this upload is forgotten.
        curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &ServiceHandle::appendToString);
        // The target was the answer or the context, both locals of the operation, so the handle
        // must not keep their address.
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
        curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(nullptr));
        curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
        curl_slist_free_all(headers_);
    }
    TransferSettings(const TransferSettings&) = delete;
    TransferSettings& operator=(const TransferSettings&) = delete;

    // The stop test while nothing passes (connecting, a silent service).
    void watchStop(Transfer& transfer)
    {
        // libcurl doesn't call the progress function while NOPROGRESS is 1.
        curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &progressCallback);
        // The pointer becomes void* as a Transfer*, because progressCallback casts back to exactly
        // that type. The read and write callbacks are given the derived context and cast to that
        // instead.
        curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    }

    // Prepares a PUT whose body comes from read_callback and whose reply is collected into answer.
    // The context and the answer must live until perform has returned, since the handle refers to
    // them and holds no copy.
    void upload(UploadContext& context, std::uint64_t size, const std::string& md5, std::string& answer)
    {
        curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &BrivekRawDriver::read_callback);
        curl_easy_setopt(curl_, CURLOPT_READDATA, static_cast<void*>(&context));
        curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        handle_.collectInto(answer);
        headers_ = curl_slist_append(headers_, ("Content-MD5: " + md5).c_str());
        // headers_ was null before the append, so a failure loses no list. The destructor still
        // resets the options, as this object is already constructed.
        if (!headers_)
            throw std::bad_alloc();
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        watchStop(context);
    }

    // Prepares a GET whose body goes block by block to download_callback. The context must outlive
    // the transfer.
    void download(DownloadContext& context)
    {
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        // Contents stream to their output: no bound of an answer in memory.
        curl_easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &BrivekRawDriver::download_callback);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, static_cast<void*>(&context));
        watchStop(context);
    }

    // libcurl copies the URL, so a temporary string may be passed.
    void address(const std::string& url) { curl_easy_setopt(curl_, CURLOPT_URL, url.c_str()); }

  private:
    ServiceHandle& handle_;
    CURL* curl_;
    curl_slist* headers_ = nullptr;
};

namespace {

// libcurl calls this even when no data moves, so a stop is noticed while neither read_callback nor
// download_callback runs. stopSeen records that the abort came from a stop, which the result code
// alone doesn't tell.
int progressCallback(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<BrivekRawDriver::Transfer*>(context);
    if (transfer && transfer->client->isStopped()) {
        transfer->stopSeen = true;
        return 1; // libcurl ends the transfer (result 42)
    }
    return 0;
}

} // namespace

// Sets the flag and returns at once, without waiting for a running transfer; that ends when one of
// its callbacks next asks isStopped. The lock lets another thread make this call.
void BrivekRawDriver::stop()
{
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
}

bool BrivekRawDriver::isStopped() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return stopped;
}

// Doesn't return. The code tells the cases apart: kInterrupted for a requested stop, kAgain for a
// download whose output threw a FileException.
void BrivekRawDriver::stoppedOperation(int code) const
{
    throw FileException(kStopped, std::wstring(), std::wstring(), code);
}

// Hands libcurl the next block of the source, bounded by its buffer, by the bytes still announced
// and by the int that read takes. With 70000 bytes left and a buffer of 65536, the first call asks
// for 65536 and the second for 4464. A source may give less than asked; the next call then asks
// for the rest.
size_t BrivekRawDriver::read_callback(char* buffer, size_t size, size_t count, void* data)
{
    auto* context = static_cast<UploadContext*>(data);
    if (!context)
        return 0;
    if (context->client->isStopped()) {
        context->stopSeen = true;
        return CURL_READFUNC_ABORT;
    }
    try {
        // Never more than announced: a longer source is caught below.
        const std::uint64_t wanted =
            std::min<std::uint64_t>({static_cast<std::uint64_t>(size) * count, context->remaining,
                                     static_cast<std::uint64_t>(INT_MAX)});
        // All announced bytes are sent, or the file is empty: 0 tells libcurl that the body ends
        // here.
        if (wanted == 0)
            return 0;
        const int n = context->input->read(buffer, static_cast<int>(wanted));
        // A result of 0 or less means that the source ended before the announced size. Passed on
        // as 0, it would look to libcurl like the regular end of the body.
        if (n <= 0 || static_cast<std::uint64_t>(n) > wanted)
            throw FileException(kSizeChanged, context->fileName, std::wstring(), ErrorCodes::kIo);
        context->remaining -= static_cast<std::uint64_t>(n);
        // Tested before the last block is handed over: if 100 bytes were announced and the source
        // has 101, the transfer is aborted while the service still lacks the end of the content.
        if (context->remaining == 0) {
            // One byte more would be content the service never gets.
            char probe;
            if (context->input->read(&probe, 1) > 0)
                throw FileException(kSizeChanged, context->fileName, std::wstring(), ErrorCodes::kIo);
        }
        return static_cast<size_t>(n);
    } catch (...) {
        // A C++ exception must not unwind through libcurl's C code, so it is kept here and thrown
        // on by putFile after perform.
        context->failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

// Writes the body to the output, or keeps it as an error page. libcurl takes a count other than
// the block's size as a write error (result 23), so returning 0 ends the transfer; the context or
// downloadWriteFailed tells getFile the reason.
size_t BrivekRawDriver::download_callback(char* buffer, size_t size, size_t count, void* data)
{
    auto* context = static_cast<DownloadContext*>(data);
    if (!context)
        return 0;
    BrivekRawDriver& client = *context->client;
    if (client.isStopped()) {
        context->stopSeen = true;
        return 0; // not the count: libcurl ends the transfer
    }
    const size_t total = size * count;
    if (!context->statusChecked) {
        context->statusChecked = true;
        // The status line comes before the body, so the status is known at the first block and is
        // judged once, before a byte is written.
        context->status = client.handle->httpStatus();
        context->errorPage = context->status < 200 || context->status > 299;
    }
    // With 65000 bytes kept and 1000 arriving, 536 are added. The full 1000 is still returned, so
    // that the transfer runs to its end and getFile can report the status.
    if (context->errorPage) {
        // Kept to say what went wrong; never written as content.
        if (context->page.size() < kErrorPageLimit)
            context->page.append(buffer, std::min(total, kErrorPageLimit - context->page.size()));
        return total;
    }
    try {
        size_t done = 0;
        while (done < total) {
            // write takes an int, so a larger block would go out in several pieces.
            const int piece = static_cast<int>(std::min<size_t>(total - done, INT_MAX));
            const int written = context->output->write(buffer + done, piece);
            if (written <= 0)
                return 0;
            // Hashes the bytes the output accepted, so the digest covers what was written and not
            // merely what was received.
            if (context->digesting)
                context->digest.update(buffer + done, static_cast<std::size_t>(written));
            done += static_cast<size_t>(written);
            if (written < piece)
                return done; // a short write: libcurl ends the transfer with a write error
        }
        return total;
    } catch (const FileException&) {
        // getFile turns this mark into a stoppedOperation with kAgain; the text of the exception
        // itself goes no further.
        client.downloadWriteFailed = 1;
        return 0;
    } catch (...) {
        context->failure = std::current_exception();
        return 0;
    }
}

// Sends the stream in one request and returns the service's record of the stored file. After
// perform the causes of a failure are tested from the most exact to the most general: a kept
// exception, a stop, an unreachable service, another libcurl error, and then what the answer says.
FileInfoPtr BrivekRawDriver::putFile(std::shared_ptr<dao::IInputStream> input, const std::wstring& fileName,
                                     std::uint64_t fileSize, const std::string& fileMd5,
                                     const std::string& parentId, bool top)
{
    dbg::Log log("putFile");
    log << "fileNamew = " << fileName;
    const std::string name = tools::narrowPath(fileName);
    const std::string sizeText = std::to_string(fileSize);
    // Comes before the other checks, so a stopped client reports the stop whatever its arguments,
    // and sends nothing.
    if (isStopped())
        stoppedOperation(ErrorCodes::kInterrupted);
    if (!input)
        throw std::invalid_argument("BrivekRawDriver::putFile : no input stream");
    checkDigestText(fileMd5);

    std::string answer;
    UploadContext context(*this, std::move(input), fileSize, fileName);
    // Declared after answer and context and therefore destroyed before them: the handle lets go of
    // both while they still exist.
    TransferSettings settings(*this);
    settings.upload(context, fileSize, fileMd5, answer);
    applyTimeouts();

    const std::string method = top ? "putTopFile" : "putFile";
    // A top file names its parent as resourceid and uses the method putTopFile; other files use
    // folderid and putFile.
    const char* const parentName = top ? "resourceid" : "folderid";
    // oat takes the raw values, while the URL carries the percent-encoded ones. They must be
    // streamed in before compute is called for the end of the URL.
    oat->initialize(method) << method << name << parentId << std::string("true") << std::string("xml") << sizeText
                            << fileMd5;
    const std::string url = serviceUrl + "/storageServlet?method=" + method +
                            "&accountid=" + tools::percentEncode(accountId) +
                            "&filename=" + tools::percentEncode(name, tools::PercentKeep::Alphanumeric) + "&" +
                            parentName + "=" + tools::percentEncode(parentId) + "&force=true&format=xml" +
                            "&filesize=" + sizeText + "&filemd5=" + tools::percentEncode(fileMd5) +
                            "&oat=" + oat->compute();
    settings.address(url);
    if (networkLog)
        logCurlInfoHead(name, sizeText);

    const CURLcode code = handle->perform();
    log << "code = " << static_cast<int>(code);
    const std::string prefix = "<" + method + "> ";
    // libcurl knows only that a callback aborted; the kept exception holds the cause, so it goes
    // first.
    if (context.failure)
        std::rethrow_exception(context.failure);
    if (code != CURLE_OK && context.stopSeen)
        stoppedOperation(ErrorCodes::kInterrupted);
    if (outOfReach(code))
        unreachable(handle->errorText(code));
    if (code != CURLE_OK)
        throw std::runtime_error(prefix + "CURL says : " + handle->errorText(code));

    // Reached only after a successful perform, so a failed transfer leaves its head in the log
    // without timings. The values must be read before another request on the handle replaces them.
    if (networkLog)
        logCurlInfo();
    TiXmlDocument document;
    TiXmlTools::parseText(document, answer);
    const TiXmlElement* root = document.RootElement();
    if (root && root->ValueStr() == "StorageError") {
        const std::string errorCode = TiXmlTools::GetElementSimpleElementValue(root, "Code", std::string(), true);
        const std::string message = TiXmlTools::GetElementSimpleElementValue(root, "Message", std::string(), true);
        log << "errorCode = " << errorCode;
        // A full storage is reported in two ways. Code "StorageException" with a message such as
        // "Not Enough Space left" ends as kNoSpace too; the search is case-sensitive.
        if (errorCode == "NotEnoughSpace" ||
            (errorCode == "StorageException" && message.find("Not Enough Space") != std::string::npos)) {
            log << "NotEnoughSpace";
            throw FileException("Failed to move file: disk full", fileName, std::wstring(), ErrorCodes::kNoSpace);
        }
        throw BrivekRawDriverException(prefix + answer);
    }
    if (!root || root->ValueStr() != "FileInfo") {
        log << "error = " << answer;
        throw std::runtime_error(prefix + "expected response : " + answer);
    }
    FileInfoPtr info = parseXmlFileInfo(root);
    // A record without an MD5 can't be compared and is returned as it is.
    if (!info->md5.empty() && !sameDigest(info->md5, fileMd5)) {
        log << "error = the service stored the MD5 " << info->md5;
        // What the service holds under the name is not the file: a later
        // listing must not take it for a good copy.
        try {
            deleteFile(info->id);
        } catch (const std::exception& e) {
            log << "deleting it failed: " << e.what();
        }
        throw dao::ConveyorCheckException(prefix + "putFile failed: md5 differs (sent " + fileMd5 + ", stored " +
                                          info->md5 + ")");
    }
    return info;
}

FileInfoPtr BrivekRawDriver::putFile(const std::wstring& path, const std::wstring& fileName,
                                     const std::string& parentId, bool top)
{
    const std::string bytes = tools::narrowPath(path);
    boost::system::error_code ec;
    // With the error code argument exists doesn't throw; a path that can't be examined is reported
    // as missing.
    if (!boost::filesystem::exists(bytes, ec))
        throw std::invalid_argument("BrivekRawDriver::putFile : the file doesn't exist = " + bytes);
    const std::uint64_t size = boost::filesystem::file_size(bytes);
    const std::string md5 = tools::Md5::compute(path);
    // The file is read twice, for the MD5 and for the upload. If it shrinks in between,
    // read_callback fails the transfer; if its content changes at the same size, the comparison
    // with the stored MD5 can show it.
    return putFile(std::make_shared<diskfiledao::InputDiskFileStream>(bytes), fileName, size, md5, parentId, top);
}

FileInfoPtr BrivekRawDriver::putEmptyFile(const std::wstring& fileName, const std::string& parentId, bool top)
{
    // Static, so that the text outlives the stream even if the stream only refers to it.
    static const std::string nothing;
    return putFile(std::make_shared<dao::MemoryInputStream>(nothing), fileName, 0, tools::Md5::compute(nothing),
                   parentId, top);
}

// Writes the content to output as it arrives, so a failure can leave a part of it there, and a
// wrong MD5 is known only after everything was written. The caller must not use the output after
// an exception. An empty expectedMd5 turns the comparison off.
void BrivekRawDriver::getFile(const std::string& fileid, std::shared_ptr<dao::IOutputStream> output,
                              const std::string& expectedMd5)
{
    dbg::Log log("getFile");
    log << "fileID = " << fileid;
    if (isStopped())
        stoppedOperation(ErrorCodes::kInterrupted);
    if (!output)
        throw std::invalid_argument("BrivekRawDriver::getFile : no output stream");

    // Cleared for each download, or the failed write of an earlier one would be reported again.
    downloadWriteFailed = 0;
    DownloadContext context(*this, std::move(output), !expectedMd5.empty());
    TransferSettings settings(*this);
    settings.download(context);
    applyTimeouts();
    oat->initialize("getFile") << std::string("getFile") << fileid;
    settings.address(serviceUrl + "/storage.do?method=getFile&accountid=" + tools::percentEncode(accountId) +
                     "&fileid=" + tools::percentEncode(fileid) + "&oat=" + oat->compute());

    const CURLcode code = handle->perform();
    log << "code = " << static_cast<int>(code);
    if (context.failure)
        std::rethrow_exception(context.failure);
    if (downloadWriteFailed == 1)
        stoppedOperation(ErrorCodes::kAgain);
    if (code != CURLE_OK && context.stopSeen)
        stoppedOperation(ErrorCodes::kInterrupted);
    // CURLE_OK says that the exchange was completed, not that the service agreed; the HTTP status
    // decides that.
    if (code == CURLE_OK) {
        // A body-less answer reaches no callback: its status is read here.
        const long status = context.statusChecked ? context.status : handle->httpStatus();
        if (status < 200 || status > 299) {
            TiXmlDocument page;
            // The page may have been cut at kErrorPageLimit or be no XML at all. Without a
            // StorageError root the status number becomes the message.
            TiXmlTools::parseText(page, context.page);
            const TiXmlElement* root = page.RootElement();
            if (root && root->ValueStr() == "StorageError")
                throw BrivekRawDriverException(
                    "getFile " + TiXmlTools::GetElementSimpleElementValue(root, "Message", std::string(), true));
            throw BrivekRawDriverException("getFile HTTP status " + std::to_string(status));
        }
        if (context.digesting) {
            // finish closes the digest, so it comes once, after the last block.
            const std::string received = context.digest.finish();
            if (!sameDigest(received, expectedMd5)) {
                log << "error = received MD5 " << received << ", expected " << expectedMd5;
                throw dao::ConveyorCheckException("<getFile> getFile failed: md5 differs (expected " + expectedMd5 +
                                                  ", received " + received + ")");
            }
        }
        return;
    }
    // A download also counts a failed TLS handshake and a broken receive as an unreachable
    // service; putFile leaves that choice to outOfReach alone.
    if (outOfReach(code) || code == CURLE_SSL_CONNECT_ERROR || code == CURLE_RECV_ERROR)
        unreachable(handle->errorText(code));
    throw std::runtime_error("<getFile> CURL say : " + handle->errorText(code));
}

// Written before the transfer starts, so the log names the file even if the transfer never
// finishes.
void BrivekRawDriver::logCurlInfoHead(const std::string& fileName, const std::string& fileSizeText) const
{
    std::ostringstream out;
    out << std::string(113, '-') << "\n"
        << "File name:  " << fileName << "\n"
        << "File size:  " << fileSizeText << " Bytes\n"
        << "Start date: " << logDate() << "\n"
        << "***\n";
    appendToNetworkLog(out.str());
}

void BrivekRawDriver::logCurlInfo() const
{
    CURL* curl = handle->get();
    // The _T values are whole microseconds: 250000 gives 0.25. The times count from the start of
    // the transfer, so the handshake alone is the APPCONNECT value less the CONNECT value.
    auto seconds = [curl](CURLINFO info) {
        curl_off_t microseconds = 0;
        curl_easy_getinfo(curl, info, &microseconds);
        return static_cast<double>(microseconds) / 1e6;
    };
    curl_off_t speed = 0;
    curl_easy_getinfo(curl, CURLINFO_SPEED_UPLOAD_T, &speed);
    std::ostringstream out;
    // Keeps the decimal point and leaves out digit grouping, whatever the process's locale.
    out.imbue(std::locale::classic());
    auto line = [&out](const char* label, double value, const char* unit) {
        // The width holds for the label alone, the next item written; it puts the values in one
        // column.
        out << std::left << std::setw(98) << label << value << unit << "\n";
    };
    line("Time it took from the start until the connect to the remote host (or proxy) was completed:",
         seconds(CURLINFO_CONNECT_TIME_T), " s");
    line("Time it took from the start until the SSL/SSH connect/handshake to the remote host was completed:",
         seconds(CURLINFO_APPCONNECT_TIME_T), " s");
    line("Time it took from the start until the file transfer is just about to begin:",
         seconds(CURLINFO_PRETRANSFER_TIME_T), " s");
    line("Time it took from the start until the first byte is received by libcurl:",
         seconds(CURLINFO_STARTTRANSFER_TIME_T), " s");
    line("Total time of the transfert:", seconds(CURLINFO_TOTAL_TIME_T), " s");
    line("Average upload speed:", static_cast<double>(speed), " Bytes/s");
    out << "***\n"
        << "Finish date: " << logDate() << "\n"
        << std::string(113, '-') << "\n";
    appendToNetworkLog(out.str());
}

} // namespace orbeli
} // namespace qx
