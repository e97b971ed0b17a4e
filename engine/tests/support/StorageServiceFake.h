#pragma once
// The storage web service ("<base>ws/storage.do" and, for uploads,
// "<base>ws/storageServlet") played on a HttpsTestService: one account
// with resources, folders and files (each file with its content and the
// content's MD5), and the requests of the storage client answered from that
// tree after the checks a real service makes: the account id and the "oat"
// signature, recomputed from the raw values received with the test partner
// key.
//
// Uploads ("putFile", "putTopFile") are checked as a service would: the
// received length against "filesize", and the received bytes' MD5 against
// "filemd5" and the "Content-MD5" header (a mismatch is a "StorageException"
// error answer); a file of the same name in the folder is replaced. A body
// longer than the HttpsTestService keeps is remembered by length and MD5,
// and, when it was all zero bytes, can be downloaded again. Downloads
// ("getFile") stream the content; an unknown file is a "StorageError" with
// the status 404.
//
// Every answer is an XML document: "FolderInfo", "FileInfo",
// "ContainerInfo", "Container", "Resource", "Folder", an empty body for the
// requests that read nothing, or "StorageError" with a Code and a Message
// ("AccountNotFound", "AccessDenied" for a bad signature with status 403,
// "StorageException" for an unknown id or method). answerNext() replaces
// the next answer (a fault, an error page, a chosen document).
//
// Ids are decimal numbers handed out from 100 on. Dates are written as
// the service writes them (2010-05-12T14:30:00+02:00 unless set).
//
// Threads: the handler runs on the service's threads; every member takes
// the fake's mutex.

#include "support/HttpsTestService.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qx {
namespace test {

class StorageServiceFake {
  public:
    static const char* const kPath; // "/ws/storage.do"

    StorageServiceFake(HttpsTestService& service, const std::string& partnerKey, const std::string& accountId);

    // Seeding (no request involved). The parent of a top folder or file is
    // a resource id; names are stored as given, bad ones included.
    std::string addResource(const std::string& name);
    std::string addFolder(const std::string& parentId, const std::string& name);
    std::string addFile(const std::string& parentId, const std::string& name, const std::string& content);
    // A file of `size` zero bytes, kept as its size only.
    std::string addZeroFile(const std::string& parentId, const std::string& name, std::uint64_t size);
    void setSpace(const std::string& used, const std::string& maximum);
    void setDate(const std::string& date);
    void answerNext(const HttpResponse& response);
    // Replaces the answer to the next request of that method word.
    void answerNextOf(const std::string& method, const HttpResponse& response);

    // The tree below a resource or folder as "name/" and "name" lines,
    // children in name order, two blanks of indentation per level.
    std::string describe(const std::string& id) const;
    // The name and parent of an entry; empty texts when it is gone.
    std::string nameOf(const std::string& id) const;
    std::string parentOf(const std::string& id) const;
    // A file's content (empty when it is not kept), size and MD5.
    std::string contentOf(const std::string& id) const;
    std::uint64_t sizeOf(const std::string& id) const;
    std::string md5Of(const std::string& id) const;
    int badSignatures() const;

    // The oat of a request's values, as the service computes it.
    static std::string oat(const HttpRequest& request, const std::string& key);

  private:
    struct Node {
        enum Kind { Resource, Folder, File } kind;
        std::string name;
        std::string parent;
        std::string date;
        std::string md5;
        std::uint64_t size = 0;
        std::string content;
        enum { Kept, Zeros, Gone } stored = Kept; // how the content is held
        std::vector<std::string> children; // in the order added
    };

    HttpResponse answer(const HttpRequest& request);
    HttpResponse upload(const HttpRequest& request);
    // The answer chosen in advance for this request, if any (under the mutex).
    bool chosen(const HttpRequest& request, HttpResponse& response);
    std::string add(Node::Kind kind, const std::string& parent, const std::string& name);
    void detach(const std::string& id);
    void erase(const std::string& id);
    const Node* find(const std::string& id) const;
    std::string describe(const std::string& id, int depth) const;

    mutable std::mutex mutex_;
    std::string partnerKey_;
    std::string accountId_;
    std::map<std::string, Node> nodes_;
    std::vector<std::string> resources_;
    std::string used_ = "1000";
    std::string maximum_ = "5000";
    std::string date_ = "2010-05-12T14:30:00+02:00";
    std::vector<HttpResponse> next_;
    std::map<std::string, std::vector<HttpResponse>> nextOf_;
    int nextId_ = 100;
    int badSignatures_ = 0;
};

} // namespace test
} // namespace qx
