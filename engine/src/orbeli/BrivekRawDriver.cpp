/*
 * Turns storage operations into signed GET requests, and their XML answers into FileInfo entries,
 * a RemoteRepository tree or plain values. An operation wraps its arguments with id() or name()
 * and hands them to call(), which signs, sends through performRequest(), parses into the
 * operation's own TiXmlDocument and throws on a service error or bad HTTP status. Only then does
 * the operation look for the element it expects. The operations share one connection handle, one
 * signer and lastStatus, so requests on a client must not overlap.
 */
#include "orbeli/BrivekRawDriver.h"

#include "dbg/Log.h"
#include "orbeli/BrivekOat.h"
#include "orbeli/BrivekRawDriverException.h"
#include "orbeli/OrbeliUtils.h"
#include "orbeli/ServiceHandle.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/InitCurl.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"
#include "tools/SystemTools.h"
#include "tools/TiXmlTools.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/lexical_cast.hpp>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <tinyxml.h>

#include <atomic>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace qx {
namespace orbeli {

using tools::TiXmlTools;

namespace {

// Both limits are in seconds and typed long because curl_easy_setopt is variadic: it reads a long
// for these options and converts nothing.
const long kStorageConnectTimeout = 20;
const long kLowSpeedTime = 60;
// Zero means that kLowSpeedTime applies. The value belongs to the process, not to one client,
// hence the atomic.
std::atomic<long> s_lowSpeedTime(0);

std::string attribute(const TiXmlElement* element, const char* name)
{
    return TiXmlTools::GetElementAttribute(element, name, std::string(), true);
}

// A decimal number that fits the type; anything else (a sign on an
// unsigned number included, which lexical_cast would wrap) is the
// conversion exception.
template <class T> T number(const std::string& text)
{
    // Without this test "-1" read as a 64-bit unsigned number would become 18446744073709551615.
    // Empty text skips the test and is refused by lexical_cast itself.
    if (std::is_unsigned<T>::value && !text.empty() && text[0] == '-')
        throw boost::bad_lexical_cast(typeid(std::string), typeid(T));
    return boost::lexical_cast<T>(text);
}

} // namespace

const long BrivekRawDriver::kLowSpeedLimit = 64;
// 64 * 1048576 = 67108864 bytes; the cast makes the shift happen in size_t.
const std::size_t BrivekRawDriver::kMaxAnswerBytes = std::size_t(64) << 20;

BrivekRawDriver::BrivekRawDriver(const std::string& accountId_, const std::string& partnerKey,
                                 const std::string& serviceUrl_, const std::string& soapEndpoint_,
                                 const std::string& userAgent_)
    : accountId(accountId_), serviceUrl(serviceUrl_), soapEndpoint(soapEndpoint_), userAgent(userAgent_),
      stopped(false), networkLog(false), downloadWriteFailed(0)
{
    dbg::Log log("BrivekRawDriver");
    // Read once per client, so a later change of the variable has no effect on a client that
    // already exists.
    networkLog = !tools::SystemTools::resolveEnvVar(L"ORBELI_NETWORK_LOG").empty();
    oat = std::make_shared<BrivekOat>(partnerKey, accountId);
    // Comes before the ServiceHandle is made, since libcurl wants its global set-up done before
    // the first easy handle exists.
    tools::InitCurl::getInstance();
    log << "CURL INIT";
    handle.reset(new ServiceHandle(userAgent, kMaxAnswerBytes));
    log << "CURL INITIALIZED";

    // A bundle that cannot be read would fail every request later with a
    // vague TLS error; say so now.
    const std::string bundle = tools::narrowPath(tools::FileSystemTools::getcacertPath());
    // A throwaway store, used only to find out whether the bundle loads; it is freed on both
    // outcomes, and X509_STORE_free accepts null.
    X509_STORE* store = X509_STORE_new();
    // OpenSSL queues errors per thread. Emptying the queue first keeps an older, unrelated error
    // from being reported as the reason for this failure.
    ERR_clear_error();
    const bool loaded = store && X509_STORE_load_file(store, bundle.c_str()) == 1;
    X509_STORE_free(store);
    if (!loaded) {
        // This text stands when OpenSSL queued no error; otherwise the first queued one overwrites
        // it, cut to the buffer's size.
        char text[256] = "cannot load the certificate bundle";
        if (const unsigned long error = ERR_get_error())
            ERR_error_string_n(error, text, sizeof text);
        // ERR_get_error removed only one entry; the rest must not be left for later TLS calls on
        // this thread to find.
        ERR_clear_error();
        log << text;
        throw std::logic_error(text);
    }
}

// Defined here because the header only forward-declares ServiceHandle, and unique_ptr needs the
// complete type to delete it.
BrivekRawDriver::~BrivekRawDriver() = default;

void BrivekRawDriver::setLowSpeedTimeForTesting(long seconds)
{
    // Reaches all clients of the process, each at its next applyTimeouts(); a request already
    // running keeps its limit.
    s_lowSpeedTime = seconds;
}

// Keeps the raw value beside its escaped form, because call() signs the one and sends the other.
BrivekRawDriver::Parameter BrivekRawDriver::id(const std::string& name, const std::string& value)
{
    return Parameter{name, value, tools::percentEncode(value)};
}

BrivekRawDriver::Parameter BrivekRawDriver::name(const std::string& name, const std::wstring& value)
{
    // narrowPath refuses a name that is not valid text rather than sending "???".
    const std::string utf8 = tools::narrowPath(value);
    // Stricter than the escape used for ids: "a-b.txt" goes out as a%2Db%2Etxt, while an id
    // holding "-" or "." keeps them. The signature still takes the plain UTF-8 text.
    return Parameter{name, utf8, tools::percentEncode(utf8, tools::PercentKeep::Alphanumeric)};
}

// Sends one GET and returns the body whatever the HTTP status; only transfer failures throw here.
// Judging the status is left to call(), which reads lastStatus.
std::string BrivekRawDriver::performRequest(const std::string& url) const
{
    dbg::Log log("performRequest");
    log << "request = " << url;
    applyTimeouts();
    std::string answer;
    const CURLcode code = handle->performGet(url, answer);
    log << "code = " << static_cast<int>(code);
    lastStatus = handle->httpStatus();
    if (code == CURLE_OK)
        return answer;
    const std::string error = handle->errorText(code);
    // Must be tested before the general error below: callers tell the two cases apart by exception
    // type, and unreachable() does not return.
    if (outOfReach(code))
        unreachable(error);
    const std::string message = "<" + url + "> CURL says : " + error;
    log << "error = " << message;
    throw std::runtime_error(message);
}

// Runs before each request because options stay on the reused handle, and because the low-speed
// time may have been replaced since the last one.
void BrivekRawDriver::applyTimeouts() const
{
    CURL* curl = handle->get();
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kStorageConnectTimeout);
    // Zero switches off the limit on total duration, so a long answer that keeps arriving is not
    // cut; a stalled one is ended by the low-speed pair below.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, s_lowSpeedTime ? s_lowSpeedTime.load() : kLowSpeedTime);
}

// Takes an int so that the header needs no libcurl type. A stall ended by the low-speed limit
// arrives as CURLE_OPERATION_TIMEDOUT, the same code as a connect time-out, so both count as out
// of reach. The size flag is consulted last and only for a failed request.
bool BrivekRawDriver::outOfReach(int curlCode) const
{
    const CURLcode code = static_cast<CURLcode>(curlCode);
    return code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST ||
           code == CURLE_COULDNT_CONNECT || code == CURLE_SEND_ERROR || code == CURLE_OPERATION_TIMEDOUT ||
           (code != CURLE_OK && handle->answerTooLarge());
}

void BrivekRawDriver::unreachable(const std::string& error) const
{
    dbg::Log log("BrivekRawDriver");
    log << "errorBuffer = " << error;
    throw tools::SerializableException(error, 65);
}

// Returns normally when the root is not "StorageError", which leaves the HTTP status still to be
// checked. The service's code goes to the trace only; the exception carries the method word and
// the message.
void BrivekRawDriver::parseError(const TiXmlDocument& answer, const std::string& method) const
{
    if (const TiXmlElement* error = OrbeliUtils::answerRoot(answer, "StorageError")) {
        const std::string code = TiXmlTools::GetElementSimpleElementValue(error, "Code", std::string(), true);
        const std::string message =
            TiXmlTools::GetElementSimpleElementValue(error, "Message", std::string(), true);
        dbg::Log log("parseError");
        log << "errorCode = " << code;
        throw BrivekRawDriverException(method + " " + message);
    }
}

// Values go to the signer in the order in which they enter the address, so a new parameter must be
// added to both. For getFolder on id 42 the signer takes getFolder, 42, xml, false, and the
// address reads method=getFolder&accountid=...&folderid=42&format=xml&rec=false&oat=.... The
// account id is not fed here, as the signer received it when it was made. The document is the
// caller's because the elements read from it live only as long as it does.
void BrivekRawDriver::call(const std::string& method, const Parameters& parameters, const char* rec,
                           TiXmlDocument& document) const
{
    oat->initialize(method) << method;
    std::string url = serviceUrl + "/storage.do?method=" + method + "&accountid=" + tools::percentEncode(accountId);
    for (const Parameter& p : parameters) {
        *oat << p.value;
        url += "&" + p.name + "=" + p.wire;
    }
    *oat << std::string("xml");
    url += "&format=xml";
    // Null leaves rec out of both the address and the signature, which is not the same as sending
    // "false".
    if (rec) {
        *oat << std::string(rec);
        url += std::string("&rec=") + rec;
    }
    // The signature is computed after the last value has been fed and goes last in the address,
    // since it cannot cover itself.
    url += "&oat=" + oat->compute();
    const std::string answer = performRequest(url);
    TiXmlTools::parseText(document, answer);
    // Comes before the status test so that a "StorageError" page sent with status 500 is reported
    // with its own message, not merely as "HTTP status 500".
    parseError(document, method);
    if (lastStatus < 200 || lastStatus > 299)
        throw BrivekRawDriverException(method + " HTTP status " + std::to_string(lastStatus));
}

// Declared noreturn, which is why getResourceIdByName can end on a call to it without returning a
// value.
void BrivekRawDriver::invalid(const std::string& message) const
{
    dbg::Log log("BrivekRawDriver");
    log << "errorMsg = " << message;
    throw std::invalid_argument(message);
}

// Reads the zone from the end of the text and the date from its start. For
// 2010-05-12T14:30:00+02:00, 25 characters long, the sign is at index 19, the hours at 20 and the
// minutes at 23, and the result is 12:30 UTC. Counting from the end lets a fraction of a second
// stand before the zone; it is ignored.
boost::posix_time::ptime BrivekRawDriver::parseDate(const std::string& text)
{
    using namespace boost::posix_time;
    // The zone first: a text too short to hold one is out of range.
    const std::size_t length = text.size();
    if (length < 6)
        throw std::out_of_range("service date too short: " + text);
    const char sign = text[length - 6];
    const int zoneHours = number<int>(text.substr(length - 5, 2));
    const int zoneMinutes = number<int>(text.substr(length - 2, 2));

    std::istringstream in(text);
    // Keeps the process's global locale from influencing how the digits are read.
    in.imbue(std::locale::classic());
    // get_time stores years since 1900 and months from 0, so May 2010 arrives as 110 and 4; the
    // additions below undo that.
    std::tm tm = {};
    in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
    // A malformed date gives the same exception type as a malformed number, so callers have one
    // conversion error to handle.
    if (in.fail())
        throw boost::bad_lexical_cast(typeid(std::string), typeid(ptime));
    // The date's own checks (a 30th of February) throw std::out_of_range.
    ptime time(boost::gregorian::date(static_cast<unsigned short>(tm.tm_year + 1900),
                                      static_cast<unsigned short>(tm.tm_mon + 1),
                                      static_cast<unsigned short>(tm.tm_mday)),
               hours(tm.tm_hour) + minutes(tm.tm_min) + seconds(tm.tm_sec));
    const time_duration offset = hours(zoneHours) + minutes(zoneMinutes);
    // Local time ahead of UTC is reduced and local time behind it is increased: 14:30+02:00 gives
    // 12:30, 14:30-05:00 gives 19:30.
    return sign == '-' ? time + offset : time - offset;
}

FileInfoPtr BrivekRawDriver::parseXmlFileInfo(const TiXmlElement* element) const
{
    // A missing size counts as 0, while a negative or non-numeric one throws. The date has no such
    // default: an empty one makes parseDate throw.
    const std::string size = TiXmlTools::GetElementAttribute(element, "Size", std::string("0"), true);
    return FileInfo::File(attribute(element, "Id"), attribute(element, "Name"), parseDate(attribute(element, "Date")),
                          number<std::uint64_t>(size), attribute(element, "Md5"),
                          TiXmlTools::GetElementAttribute(element, "Shared", false));
}

FileInfoPtr BrivekRawDriver::parseXmlFolderInfo(const TiXmlElement* element) const
{
    const std::string size = TiXmlTools::GetElementAttribute(element, "Size", std::string("0"), true);
    return FileInfo::Folder(attribute(element, "Id"), attribute(element, "Name"),
                            parseDate(attribute(element, "Date")), number<std::uint64_t>(size));
}

// Decides whether a service name may serve as one path component. "/" would split it into several,
// and "." or ".." would point at the parent's own path or out of it. An empty result tells the
// caller to skip the entry.
boost::filesystem::path BrivekRawDriver::component(const std::string& name, bool inTree)
{
    const bool bad = name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
                     name.find('\0') != std::string::npos;
    if (!bad) {
        // Listings use only the emptiness of the result, so the name is not converted, and one
        // that is not valid UTF-8 stays in a listing although the tree drops it.
        if (!inTree)
            return boost::filesystem::path("-"); // any non-empty answer: the entry is kept
        // The failed conversion is swallowed on purpose: control falls through to the trace below,
        // and one unreadable name does not end the whole tree.
        try {
            return boost::filesystem::path(tools::widenPath(name));
        } catch (const tools::FileException&) {
        }
    }
    dbg::Log log("skippedEntry");
    log << "name = " << name;
    return boost::filesystem::path();
}

FileInfoPtr BrivekRawDriver::createTopFolder(const std::wstring& foldername, const std::string& resourceid) const
{
    // Converted ahead of the request so that invalid text throws before anything is sent; the
    // UTF-8 form is used again in the error message.
    const Parameter folder = name("foldername", foldername);
    TiXmlDocument document;
    call("createTopFolder", {folder, id("resourceid", resourceid)}, nullptr, document);
    const TiXmlElement* info = OrbeliUtils::answerRoot(document, "FolderInfo");
    if (!info)
        invalid("BrivekRawDriver::createTopFolder = error, foldername=" + folder.value);
    return parseXmlFolderInfo(info);
}

FileInfoPtr BrivekRawDriver::createFolder(const std::wstring& foldername, const std::string& folderidparent) const
{
    const Parameter folder = name("foldername", foldername);
    TiXmlDocument document;
    call("createFolder", {folder, id("folderidparent", folderidparent)}, nullptr, document);
    const TiXmlElement* info = OrbeliUtils::answerRoot(document, "FolderInfo");
    if (!info)
        invalid("BrivekRawDriver::createFolder = error, foldername=" + folder.value);
    return parseXmlFolderInfo(info);
}

// Both numbers are read as signed, so a negative value is parsed and then corrected rather than
// refused. Used -5 with maximum -1 gives (0, 1); a maximum of 0 stays 0.
std::pair<std::int64_t, std::int64_t> BrivekRawDriver::getContainerInfo() const
{
    TiXmlDocument document;
    call("getContainerInfo", {}, nullptr, document);
    const TiXmlElement* info = OrbeliUtils::answerRoot(document, "ContainerInfo");
    if (!info)
        invalid("BrivekRawDriver::getContainerInfo = error");
    std::int64_t maximum = number<std::int64_t>(attribute(info, "MaxSpace"));
    std::int64_t used = number<std::int64_t>(attribute(info, "UsedSpace"));
    if (used < 0)
        used = 0;
    if (maximum < 0)
        maximum = 1;
    return std::make_pair(used, maximum);
}

// Sends a request on each call and scans the resources in document order, stopping at the first
// match. An answer without a "Container" and a name that is not found end in the same exception.
std::string BrivekRawDriver::getResourceIdByName(const std::string& resourceName) const
{
    TiXmlDocument document;
    call("getContainer", {}, nullptr, document);
    if (const TiXmlElement* container = OrbeliUtils::answerRoot(document, "Container")) {
        for (const TiXmlElement* r = container->FirstChildElement("Resources"); r;
             r = r->NextSiblingElement("Resources"))
            if (attribute(r, "Name") == resourceName)
                return attribute(r, "Id");
    }
    invalid("BrivekRawDriver::getResourceIdByName resource name not found. resourceName=" + resourceName);
}

// Shared by the two flat listings. The filter is applied here, after the full answer has been
// fetched and parsed, so it shortens the result but not the transfer.
FileInfoList BrivekRawDriver::listing(const std::string& method, const Parameters& parameters, const char* rootName,
                                      filter_t filter) const
{
    TiXmlDocument document;
    call(method, parameters, "false", document);
    FileInfoList entries;
    const TiXmlElement* top = OrbeliUtils::answerRoot(document, rootName);
    if (!top)
        return entries;
    // Phrased as exclusions so that FILTER_ALL passes both this test and the one for files.
    if (filter != FILTER_FILES)
        for (const TiXmlElement* e = top->FirstChildElement("Folders"); e; e = e->NextSiblingElement("Folders")) {
            // The entry is parsed before its name is judged, so a bad date or size ends the
            // listing even for an entry that would have been skipped.
            FileInfoPtr folder = parseXmlFolderInfo(e);
            if (!component(folder->name, false).empty())
                entries.push_back(folder);
        }
    if (filter != FILTER_FOLDERS)
        for (const TiXmlElement* e = top->FirstChildElement("Files"); e; e = e->NextSiblingElement("Files")) {
            FileInfoPtr file = parseXmlFileInfo(e);
            if (!component(file->name, false).empty())
                entries.push_back(file);
        }
    return entries;
}

FileInfoList BrivekRawDriver::getResource(const std::string& resourceid, filter_t filter) const
{
    return listing("getResource", {id("resourceid", resourceid)}, "Resource", filter);
}

FileInfoList BrivekRawDriver::getFolder(const std::string& folderid, filter_t filter) const
{
    return listing("getFolder", {id("folderid", folderid)}, "Folder", filter);
}

// Asks with rec "true" for the nested answer and walks it recursively. The result is never null:
// an answer without a "Resource" root gives an empty repository.
std::shared_ptr<RemoteRepository> BrivekRawDriver::getResource(const std::string& resourceid)
{
    std::shared_ptr<RemoteRepository> repository = std::make_shared<RemoteRepository>();
    TiXmlDocument document;
    call("getResource", {id("resourceid", resourceid)}, "true", document);
    const TiXmlElement* resource = OrbeliUtils::answerRoot(document, "Resource");
    if (!resource)
        return repository;
    // Paths in the repository are relative to the resource: with an empty parent, the file a.txt
    // gets the path a.txt.
    for (const TiXmlElement* e = resource->FirstChildElement("Files"); e; e = e->NextSiblingElement("Files"))
        parseGetResourceFiles(e, *repository, boost::filesystem::path());
    for (const TiXmlElement* e = resource->FirstChildElement("Folders"); e; e = e->NextSiblingElement("Folders"))
        parseGetResourceFolders(e, *repository, boost::filesystem::path());
    return repository;
}

void BrivekRawDriver::parseGetResourceFiles(const TiXmlElement* element, RemoteRepository& repository,
                                            const boost::filesystem::path& parentPath)
{
    FileInfoPtr file = parseXmlFileInfo(element);
    const boost::filesystem::path name = component(file->name, true);
    if (!name.empty())
        repository.addFile(file, parentPath / name);
}

// Descends once per nested "Folders" element, so the recursion is as deep as the tree. For Docs
// holding a.txt and a folder Sub with b.txt, the order of insertion is Docs/a.txt, Docs,
// Docs/Sub/b.txt, Docs/Sub.
void BrivekRawDriver::parseGetResourceFolders(const TiXmlElement* element, RemoteRepository& repository,
                                              const boost::filesystem::path& parentPath)
{
    FileInfoPtr folder = parseXmlFolderInfo(element);
    const boost::filesystem::path name = component(folder->name, true);
    if (name.empty())
        return; // and everything in it: its paths would not be its own
    const boost::filesystem::path folderPath = parentPath / name;
    for (const TiXmlElement* e = element->FirstChildElement("Files"); e; e = e->NextSiblingElement("Files"))
        parseGetResourceFiles(e, repository, folderPath);
    repository.addFolder(folder, folderPath);
    for (const TiXmlElement* e = element->FirstChildElement("Folders"); e; e = e->NextSiblingElement("Folders"))
        parseGetResourceFolders(e, repository, folderPath);
}

FileInfoPtr BrivekRawDriver::getFolderInfo(const std::string& folderid) const
{
    TiXmlDocument document;
    call("getFolderInfo", {id("folderid", folderid)}, nullptr, document);
    const TiXmlElement* info = OrbeliUtils::answerRoot(document, "FolderInfo");
    if (!info)
        invalid("BrivekRawDriver::getFolderInfo = error, folderID=" + folderid);
    return parseXmlFolderInfo(info);
}

FileInfoPtr BrivekRawDriver::getFileInfo(const std::string& fileid) const
{
    TiXmlDocument document;
    call("getFileInfo", {id("fileid", fileid)}, nullptr, document);
    const TiXmlElement* info = OrbeliUtils::answerRoot(document, "FileInfo");
    if (!info)
        invalid("BrivekRawDriver::getFileInfo = error, fileID=" + fileid);
    return parseXmlFileInfo(info);
}

// Reads nothing from the answer: once call() returns, a 2xx status without a "StorageError" root
// counts as success. The same holds for the other operations that do not look for an element.
void BrivekRawDriver::renameFile(const std::string& fileid, const std::wstring& filename) const
{
    TiXmlDocument document;
    call("renameFile", {id("fileid", fileid), name("filename", filename)}, nullptr, document);
}

void BrivekRawDriver::renameFolder(const std::string& folderid, const std::wstring& foldername) const
{
    TiXmlDocument document;
    call("renameFolder", {id("folderid", folderid), name("foldername", foldername)}, nullptr, document);
}

void BrivekRawDriver::moveFile(const std::string& fileid, const std::string& folderid) const
{
    TiXmlDocument document;
    call("moveFile", {id("fileid", fileid), id("folderid", folderid)}, nullptr, document);
}

void BrivekRawDriver::moveTopFile(const std::string& fileid, const std::string& resourceid) const
{
    TiXmlDocument document;
    call("moveTopFile", {id("fileid", fileid), id("resourceid", resourceid)}, nullptr, document);
}

void BrivekRawDriver::moveFolder(const std::string& folderid, const std::string& folderidparent) const
{
    TiXmlDocument document;
    call("moveFolder", {id("folderid", folderid), id("folderidparent", folderidparent)}, nullptr, document);
    // Moving a folder, unlike moving a file, must be confirmed by a "FolderInfo" element. The
    // request has been sent by then, so this exception does not prove that the folder is still in
    // its old place.
    if (!OrbeliUtils::answerRoot(document, "FolderInfo"))
        invalid("BrivekRawDriver::moveFolder = error, folderID=" + folderid);
}

// Differs from moveFolder in its target, a resource's id instead of a parent folder's; the same
// confirmation is required.
void BrivekRawDriver::moveTopFolder(const std::string& folderid, const std::string& resourceid) const
{
    TiXmlDocument document;
    call("moveTopFolder", {id("folderid", folderid), id("resourceid", resourceid)}, nullptr, document);
    if (!OrbeliUtils::answerRoot(document, "FolderInfo"))
        invalid("BrivekRawDriver::moveTopFolder = error, folderID=" + folderid);
}

void BrivekRawDriver::emptyResource(const std::string& resourceid) const
{
    TiXmlDocument document;
    call("emptyResource", {id("resourceid", resourceid)}, nullptr, document);
}

void BrivekRawDriver::deleteFile(const std::string& fileid) const
{
    TiXmlDocument document;
    call("deleteFile", {id("fileid", fileid)}, nullptr, document);
}

// Succeeds silently; a refusal by the service surfaces as the exception thrown in call().
void BrivekRawDriver::deleteFolder(const std::string& folderid) const
{
    TiXmlDocument document;
    call("deleteFolder", {id("folderid", folderid)}, nullptr, document);
}

} // namespace orbeli
} // namespace qx
