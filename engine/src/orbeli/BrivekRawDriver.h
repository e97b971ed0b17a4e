#pragma once
// The client of the online storage web service: one operation per storage
// request (folders and files created, renamed, moved, listed, described and
// deleted; the account's space and resources read), each one signed HTTPS
// GET of "<service>/storage.do?method=<word>&accountid=<id>...&format=xml
// [&rec=...]&oat=<signature>" answered with an XML document.
//
// The client works on the service's ids; RemoteRepository maps paths to
// them. Every value in an address is escaped with tools::percentEncode
// (RFC 3986 unreserved bytes stay, so ids go out as they are); folder and
// file names keep their designed escape (letters and digits stay: a blank
// is %20, "é" is %C3%A9). The signature (BrivekOat) covers the raw values.
//
// Transport: the handle of ServiceHandle (network set-up, HTTPS only, no
// redirects), kept for the client's life so that consecutive requests reuse
// the TLS connection; connect time-out 20 s; a request or transfer that
// makes no progress for 60 s (less than kLowSpeedLimit bytes a second on
// average, so a trickle of a byte a second counts as none) ends; no overall
// time-out. An answer read into memory is bounded by kMaxAnswerBytes (far
// above the largest listing of a resource's tree).
//
// Errors of every request:
// - the service out of reach (name not resolved, connection refused or
//   failed, send error), no progress for 60 s, or an answer over the bound:
//   tools::SerializableException, libcurl's text, code 65;
// - any other transfer failure (certificate refused, truncated answer):
//   std::runtime_error "<address> CURL says : <libcurl's text>";
// - an answer whose root is "StorageError": BrivekRawDriverException
//   "<method word> <Message>", whatever its code;
// - otherwise an HTTP status outside 2xx: BrivekRawDriverException
//   "<method word> HTTP status <status>" (an error page is never success;
//   an empty 2xx answer of a request that reads nothing still is);
// - an answer without the element the operation reads: the
//   std::invalid_argument of the operation (see the .cpp), or an empty
//   result for the listings and the tree;
// - a bad "Size", "MaxSpace", "UsedSpace" or "Date" (or a missing space
//   attribute): boost::bad_lexical_cast; a "Date" shorter than six
//   characters: std::out_of_range; a name that is not valid text:
//   tools::FileException (code 5) before anything is sent.
// Nothing is retried and no failure changes the client's state.
//
// Entries of a listing or of the tree whose name is empty, ".", "..", holds
// "/" or NUL, or (in the tree) is not valid UTF-8 are skipped and traced;
// a skipped folder is skipped with everything in it.
//
// File transfers (putFile, putEmptyFile, getFile) stream the body both
// ways: libcurl asks the input stream for one buffer at a time and hands
// every received buffer to the output stream; only an upload's short XML
// answer is held in memory. Sizes are 64-bit. An upload is an HTTPS PUT of
// "<service>/storageServlet?method=putFile|putTopFile&...", its body
// announced with its exact length and a "Content-MD5" header carrying the
// hexadecimal digest (the header, the upload mode and the callbacks are
// cleared again once the upload is over, whatever its outcome). A download
// is a GET of "<service>/storage.do?method=getFile&...".
// Errors of the transfers:
// - a stop (before or during the transfer): tools::FileException "stopped
//   operation", code 4. The stop flag is tested before a transfer, for
//   every buffer, and about once a second while the transfer waits
//   (connecting, or a service that has gone silent), so a stop ends a
//   transfer within about a second. Nothing clears the flag: a stopped
//   client refuses every later transfer (its requests still work);
// - an upload refused for lack of space ("NotEnoughSpace", or
//   "StorageException" whose message holds "Not Enough Space"):
//   tools::FileException "Failed to move file: disk full", code 28;
//   another "StorageError": BrivekRawDriverException "<word> <answer>";
//   an answer that is neither (an error page too): std::runtime_error
//   "<word> expected response : <answer>";
// - an upload whose answer names an MD5 other than the one sent (letter
//   case aside): dao::ConveyorCheckException, after the entry the service
//   made is deleted (so no bad copy is left under the name);
// - an input stream that fails while it is read: that exception, once
//   libcurl has returned; a stream that ends before the announced size, or
//   holds more: tools::FileException "The source changed size while it was
//   copied" (code 5);
// - a download answered with an HTTP status outside 2xx: nothing reaches
//   the output stream; BrivekRawDriverException "getFile <Message>" for a
//   "StorageError" page, else "getFile HTTP status <status>";
// - a download whose bytes do not have the expected MD5 (when one is
//   given): dao::ConveyorCheckException;
// - the output stream throws tools::FileException: "stopped operation",
//   code 35 (what was written stays written); any other exception of the
//   stream: that exception, once libcurl has returned;
// - the service out of reach: tools::SerializableException code 65; any
//   other libcurl failure (a stall beyond the low-speed limit included):
//   std::runtime_error "<word> CURL says : <text>" ("<getFile> CURL say :
//   <text>" for a download).
//
// Network timing log: with the environment variable "ORBELI_NETWORK_LOG"
// set to a non-empty value when the client is made, every upload appends a
// head block to "orbeliNetworkLog.txt" in the private temporary folder, and
// a successful one a timing block. The file is opened for appending only,
// without following a link, created 0600; any failure of the log is
// ignored.
//
// Threads: one request or transfer at a time per client (the handle,
// signer and error buffer are shared by all its operations); the owner
// calls it from one thread. Only `stopped` is shared across threads, under
// `mutex`: stop() and isStopped() may be called from any thread at any
// time, a transfer's callbacks included.

#include "orbeli/FileInfo.h"
#include "orbeli/RemoteRepository.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace qx {
namespace dao {
class IInputStream;
class IOutputStream;
} // namespace dao

namespace orbeli {

class BrivekOat;
class ServiceHandle;

class BrivekRawDriver {
  public:
    enum filter_t { FILTER_ALL = 0, FILTER_FILES = 1, FILTER_FOLDERS = 2 };

    // Sends nothing. Throws std::logic_error with the TLS layer's text when
    // the certificate bundle cannot be loaded, std::runtime_error when
    // libcurl refuses the set-up.
    BrivekRawDriver(const std::string& accountId, const std::string& partnerKey, const std::string& serviceUrl,
                    const std::string& soapEndpoint, const std::string& userAgent);
    virtual ~BrivekRawDriver();
    BrivekRawDriver(const BrivekRawDriver&) = delete;
    BrivekRawDriver& operator=(const BrivekRawDriver&) = delete;

    FileInfoPtr createTopFolder(const std::wstring& foldername, const std::string& resourceid) const;
    FileInfoPtr createFolder(const std::wstring& foldername, const std::string& folderidparent) const;
    // (used, maximum) in bytes; a used space below 0 reads as 0, a maximum
    // below 0 as 1.
    std::pair<std::int64_t, std::int64_t> getContainerInfo() const;
    // The id of the first resource whose name is byte for byte the name.
    std::string getResourceIdByName(const std::string& resourceName) const;
    // The resource's whole tree: files before their folder, a folder
    // before its sub-folders.
    std::shared_ptr<RemoteRepository> getResource(const std::string& resourceid);
    // Direct children: folders (in document order), then files.
    FileInfoList getResource(const std::string& resourceid, filter_t filter) const;
    FileInfoList getFolder(const std::string& folderid, filter_t filter) const;
    FileInfoPtr getFolderInfo(const std::string& folderid) const;
    FileInfoPtr getFileInfo(const std::string& fileid) const;
    void renameFile(const std::string& fileid, const std::wstring& filename) const;
    void renameFolder(const std::string& folderid, const std::wstring& foldername) const;
    void moveFile(const std::string& fileid, const std::string& folderid) const;
    void moveTopFile(const std::string& fileid, const std::string& resourceid) const;
    void moveFolder(const std::string& folderid, const std::string& folderidparent) const;
    void moveTopFolder(const std::string& folderid, const std::string& resourceid) const;
    void emptyResource(const std::string& resourceid) const;
    void deleteFile(const std::string& fileid) const;
    void deleteFolder(const std::string& folderid) const;

    // --- File transfers ----------------------------------------------------
    // Sends fileSize bytes read from the input as the file fileName of the
    // folder parentId (top false) or of the resource parentId (top true),
    // replacing a file of that name; fileMd5 is the content's MD5 as
    // hexadecimal digits. The new file's entry.
    FileInfoPtr putFile(std::shared_ptr<dao::IInputStream> input, const std::wstring& fileName,
                        std::uint64_t fileSize, const std::string& fileMd5, const std::string& parentId, bool top);
    // The same for a local file (its size and MD5 taken first);
    // std::invalid_argument "BrivekRawDriver::putFile : the file doesn't
    // exist = <path>" when it does not exist.
    FileInfoPtr putFile(const std::wstring& path, const std::wstring& fileName, const std::string& parentId,
                        bool top);
    FileInfoPtr putEmptyFile(const std::wstring& fileName, const std::string& parentId, bool top);
    // Writes the content of the file into the output. With expectedMd5 not
    // empty, the received bytes must have that MD5.
    void getFile(const std::string& fileid, std::shared_ptr<dao::IOutputStream> output,
                 const std::string& expectedMd5 = std::string());
    // Asks the running and every later transfer to stop; no other lock.
    void stop();
    bool isStopped() const;

    // libcurl's read callback of an upload and write callback of a download;
    // the context is the transfer's own (see the .cpp).
    static size_t read_callback(char* buffer, size_t size, size_t count, void* context);
    static size_t download_callback(char* buffer, size_t size, size_t count, void* context);
    // The two blocks of the network timing log.
    void logCurlInfoHead(const std::string& fileName, const std::string& fileSizeText) const;
    void logCurlInfo() const;

    // A service date such as 2010-05-12T14:30:00+02:00, in UTC.
    static boost::posix_time::ptime parseDate(const std::string& text);

    // Replaces the 60 s of the low-speed limit for requests sent from then
    // on; 0 restores it. For tests.
    static void setLowSpeedTimeForTesting(long seconds);

    static const long kLowSpeedLimit;              // bytes a second: 64
    static const std::size_t kMaxAnswerBytes;      // 64 MiB

    // The state of one transfer that its callbacks share (opaque).
    struct Transfer;

  private:
    struct UploadContext;
    struct DownloadContext;
    class TransferSettings;
    friend class TransferSettings;

    struct Parameter {
        std::string name;
        std::string value; // raw: what is signed
        std::string wire;  // as written into the address
    };
    typedef std::vector<Parameter> Parameters;

    static Parameter id(const std::string& name, const std::string& value);
    static Parameter name(const std::string& name, const std::wstring& value);
    // Signs, sends and checks one request; the answer of a success, parsed
    // once (a tree's answer is large).
    void call(const std::string& method, const Parameters& parameters, const char* rec,
              TiXmlDocument& answer) const;
    std::string performRequest(const std::string& url) const;
    // The connect time-out and the low-speed limit of every request and transfer.
    void applyTimeouts() const;
    [[noreturn]] void stoppedOperation(int code) const;
    [[noreturn]] void unreachable(const std::string& error) const;
    // The failures reported as the service out of reach (code 65).
    bool outOfReach(int curlCode) const;
    void parseError(const TiXmlDocument& answer, const std::string& method) const;
    [[noreturn]] void invalid(const std::string& message) const;
    FileInfoPtr parseXmlFileInfo(const TiXmlElement* element) const;
    FileInfoPtr parseXmlFolderInfo(const TiXmlElement* element) const;
    FileInfoList listing(const std::string& method, const Parameters& parameters, const char* rootName,
                         filter_t filter) const;
    void parseGetResourceFiles(const TiXmlElement* element, RemoteRepository& repository,
                               const boost::filesystem::path& parentPath);
    void parseGetResourceFolders(const TiXmlElement* element, RemoteRepository& repository,
                                 const boost::filesystem::path& parentPath);
    // The name as a path component, or empty (traced) when it must be skipped.
    static boost::filesystem::path component(const std::string& name, bool inTree);

    std::shared_ptr<BrivekOat> oat;
    std::string accountId;
    std::string serviceUrl;
    std::string soapEndpoint;
    std::string userAgent;
    std::unique_ptr<ServiceHandle> handle;
    bool stopped;
    mutable std::mutex mutex;
    bool networkLog;
    std::int32_t downloadWriteFailed;
    mutable long lastStatus = 0;
};

} // namespace orbeli
} // namespace qx
