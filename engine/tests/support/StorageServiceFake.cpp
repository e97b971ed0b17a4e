/*
 * Plays a storage web service from a tree of nodes in memory, where each node is found by its id
 * and lists its children by id. One handler answers queries and changes of the tree, the other
 * takes uploads. Both first give out a queued answer if there is one, then check the account and
 * the signature, and then act on the "method" parameter. Tests fill the tree and read it back
 * through methods that lock the same mutex as the handlers. The helpers add, find, chosen, detach,
 * erase and the describe with a depth take no lock and expect the caller to hold it.
 */
#include "support/StorageServiceFake.h"

#include "dao/EvpDigest.h"
#include "tools/Hmac.h"
#include "tools/Md5.h"
#include "tools/Strings.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace qx {
namespace test {

const char* const StorageServiceFake::kPath = "/ws/storage.do";
static const char* const kUploadPath = "/ws/storageServlet";

namespace {

std::string xml(const TiXmlElement& element)
{
    std::string text;
    text << element;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text;
}

// With the default status of 200 the failure shows in the body alone, so a client has to look for
// StorageError there.
HttpResponse storageError(const std::string& code, const std::string& message, int status = 200)
{
    TiXmlElement root("StorageError");
    // InsertEndChild stores a copy and returns a pointer to it, so the text is added through that
    // pointer to reach the document.
    root.InsertEndChild(TiXmlElement("Code"))->InsertEndChild(TiXmlText(code));
    root.InsertEndChild(TiXmlElement("Message"))->InsertEndChild(TiXmlText(message));
    return HttpResponse::withStatus(status, xml(root), "text/xml");
}

} // namespace

StorageServiceFake::StorageServiceFake(HttpsTestService& service, const std::string& partnerKey,
                                       const std::string& accountId)
    : partnerKey_(partnerKey), accountId_(accountId)
{
    // Both handlers keep a pointer to this object, so it must live as long as the service may call
    // them.
    service.handle(kPath, [this](const HttpRequest& request) { return answer(request); });
    service.handle(kUploadPath, [this](const HttpRequest& request) { return upload(request); });
}

// The signature is the HMAC-SHA1, in hexadecimal, of the account, the lower-case method and then
// every parameter value but the signature's own, in byte order. For accountid=A1, method=getFile
// and fileid=7 the lines are "accountid=A1", "method=getfile", "7", "A1", "getFile", each ended by
// a line feed. The order of the parameters in the request therefore does not matter.
std::string StorageServiceFake::oat(const HttpRequest& request, const std::string& key)
{
    std::vector<std::string> values;
    for (const auto& p : request.parameters)
        if (p.first != "oat")
            values.push_back(p.second);
    std::sort(values.begin(), values.end());
    std::string method = request.parameter("method");
    // Lowers ASCII letters alone, whatever the locale. The method's copy among the sorted values
    // keeps its case.
    std::transform(method.begin(), method.end(), method.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    std::string text = "accountid=" + request.parameter("accountid") + "\n" + "method=" + method + "\n";
    for (const std::string& v : values)
        text += v + "\n";
    return tools::stringToHexa(tools::Hmac::sha1(key, text));
}

std::string StorageServiceFake::add(Node::Kind kind, const std::string& parent, const std::string& name)
{
    // One counter serves resources, folders and files, so an id names one node whatever its kind,
    // and the id of a deleted node is not given out again.
    const std::string id = std::to_string(nextId_++);
    Node& node = nodes_[id];
    node.kind = kind;
    node.name = name;
    node.parent = parent;
    node.date = date_;
    // A resource is a root: it has an empty parent and is listed in resources_, in the order of
    // creation. Any other node needs an existing parent, as at() throws for an unknown id.
    if (kind == Node::Resource)
        resources_.push_back(id);
    else
        nodes_.at(parent).children.push_back(id);
    return id;
}

std::string StorageServiceFake::addResource(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return add(Node::Resource, std::string(), name);
}

std::string StorageServiceFake::addFolder(const std::string& parentId, const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return add(Node::Folder, parentId, name);
}

std::string StorageServiceFake::addFile(const std::string& parentId, const std::string& name,
                                        const std::string& content)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string id = add(Node::File, parentId, name);
    nodes_[id].md5 = tools::Md5::compute(content);
    nodes_[id].size = content.size();
    nodes_[id].content = content;
    return id;
}

// Makes a file of zero bytes that can be far larger than memory: its size and digest are kept, its
// content stays empty, and getFile produces the bytes on demand.
std::string StorageServiceFake::addZeroFile(const std::string& parentId, const std::string& name, std::uint64_t size)
{
    dao::EvpDigest digest = dao::EvpDigest::md5();
    const std::string zeros(1 << 20, '\0');
    for (std::uint64_t done = 0; done < size;) {
        // Hashes in pieces of 1 MiB, the last one shorter: a size of 2500000 gives 1048576,
        // 1048576 and 402848. For size 0 the loop does not run and the digest is that of empty
        // input.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), size - done));
        digest.update(zeros.data(), n);
        done += n;
    }
    // Locked after the hashing, so that a large size does not hold up requests being answered
    // meanwhile.
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string id = add(Node::File, parentId, name);
    nodes_[id].md5 = digest.finish();
    nodes_[id].size = size;
    nodes_[id].stored = Node::Zeros;
    return id;
}

std::string StorageServiceFake::contentOf(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* node = find(id);
    // Empty for an unknown id, but also for a file from addZeroFile, whose length sizeOf tells.
    return node ? node->content : std::string();
}

std::uint64_t StorageServiceFake::sizeOf(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* node = find(id);
    return node ? node->size : 0;
}

std::string StorageServiceFake::md5Of(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* node = find(id);
    return node ? node->md5 : std::string();
}

void StorageServiceFake::setSpace(const std::string& used, const std::string& maximum)
{
    std::lock_guard<std::mutex> lock(mutex_);
    used_ = used;
    maximum_ = maximum;
}

void StorageServiceFake::setDate(const std::string& date)
{
    std::lock_guard<std::mutex> lock(mutex_);
    date_ = date;
}

void StorageServiceFake::answerNext(const HttpResponse& response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Each queued answer serves one request, in the order queued, whichever of the two handlers
    // gets it.
    next_.push_back(response);
}

void StorageServiceFake::answerNextOf(const std::string& method, const HttpResponse& response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    nextOf_[method].push_back(response);
}

// Takes the next prepared answer, if any, and leaves the response untouched when it returns false.
// The handlers ask it before their own checks, so a prepared answer also goes to a request with a
// wrong signature, which is then not counted.
bool StorageServiceFake::chosen(const HttpRequest& request, HttpResponse& response)
{
    // The general queue goes first: answers queued for one method wait until it is empty.
    std::vector<HttpResponse>* queue = &next_;
    if (queue->empty()) {
        const auto found = nextOf_.find(request.parameter("method"));
        if (found == nextOf_.end())
            return false;
        queue = &found->second;
    }
    // A method's queue stays in the map after its last answer is used, so finding it does not mean
    // that it holds one.
    if (queue->empty())
        return false;
    response = queue->front();
    queue->erase(queue->begin());
    return true;
}

int StorageServiceFake::badSignatures() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return badSignatures_;
}

const StorageServiceFake::Node* StorageServiceFake::find(const std::string& id) const
{
    const auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : &found->second;
}

std::string StorageServiceFake::nameOf(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* node = find(id);
    return node ? node->name : std::string();
}

std::string StorageServiceFake::parentOf(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* node = find(id);
    return node ? node->parent : std::string();
}

std::string StorageServiceFake::describe(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The public form locks once and leaves the recursion to the other one, since a std::mutex
    // must not be locked again by the thread that holds it.
    return describe(id, 0);
}

// Lists what lies below the node, not the node itself, two spaces deeper per level and with a
// slash after folders. A folder "a" holding "b.txt", next to a file "c", gives the lines "a/", "
// b.txt" and "c". An unknown id gives an empty text.
std::string StorageServiceFake::describe(const std::string& id, int depth) const
{
    const Node* node = find(id);
    if (!node)
        return std::string();
    std::vector<std::pair<std::string, std::string>> children;
    for (const std::string& c : node->children)
        children.push_back({nodes_.at(c).name, c});
    // Sorted by name, then by id as text, so the result does not depend on the order in which the
    // children were added.
    std::sort(children.begin(), children.end());
    std::string text;
    for (const auto& c : children) {
        const Node& child = nodes_.at(c.second);
        text += std::string(2 * depth, ' ') + child.name + (child.kind == Node::File ? "" : "/") + "\n";
        text += describe(c.second, depth + 1);
    }
    return text;
}

// Takes the id out of its parent's list, but leaves the node and its parent field as they are. The
// caller then gives the node a new parent or erases it.
void StorageServiceFake::detach(const std::string& id)
{
    Node& node = nodes_.at(id);
    if (!node.parent.empty()) {
        std::vector<std::string>& siblings = nodes_.at(node.parent).children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    }
}

// Removes the node with everything below it, deepest first. It does not touch the parent's list,
// so the top node is detached beforehand; the nodes below need no detaching, because their parents
// go as well.
void StorageServiceFake::erase(const std::string& id)
{
    const std::vector<std::string> children = nodes_.at(id).children;
    for (const std::string& c : children)
        erase(c);
    nodes_.erase(id);
}

HttpResponse StorageServiceFake::answer(const HttpRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    HttpResponse response;
    if (chosen(request, response))
        return response;
    // Checked before the signature, so a request for another account does not raise the count of
    // bad signatures.
    if (request.parameter("accountid") != accountId_)
        return storageError("AccountNotFound", "no such account");
    if (request.parameter("oat") != oat(request, partnerKey_)) {
        ++badSignatures_;
        return storageError("AccessDenied", "bad signature", 403);
    }
    const std::string method = request.parameter("method");
    // Handled before the format check, because a file is answered with its raw bytes and not with
    // XML.
    if (method == "getFile") {
        const auto found = nodes_.find(request.parameter("fileid"));
        if (found == nodes_.end() || found->second.kind != Node::File)
            return storageError("StorageException", "no such item " + request.parameter("fileid"), 404);
        const Node& file = found->second;
        // The upload was accepted but its bytes were not stored. Status 500 sets this apart from
        // the 404 for an unknown file.
        if (file.stored == Node::Gone)
            return storageError("StorageException", "content not kept by the test service", 500);
        HttpResponse response = HttpResponse::ok(file.content, "application/octet-stream");
        if (file.stored == Node::Zeros) {
            // The body is produced piece by piece instead of being held in memory. The function
            // ignores the offset, as all bytes are equal, and captures nothing, so it still works
            // after the lock is released or the file is deleted.
            response.streamLength = file.size;
            response.fill = [](std::uint64_t, char* buffer, std::size_t count) { std::memset(buffer, 0, count); };
        }
        return response;
    }
    if (request.parameter("format") != "xml")
        return storageError("StorageException", "unknown format");

    // The entry an id names, when it is of the kind the request needs.
    auto entry = [&](const std::string& name, Node::Kind kind) -> Node* {
        // An id of another kind counts as unknown: a file's id sent as "folderid" gets the same
        // error as one that does not exist.
        const auto found = nodes_.find(request.parameter(name));
        return found != nodes_.end() && found->second.kind == kind ? &found->second : nullptr;
    };
    auto notFound = [&](const std::string& name) {
        // Sent with status 200, unlike the 404 of getFile.
        return storageError("StorageException", "no such item " + request.parameter(name));
    };
    auto element = [&](const char* tag, const std::string& id) {
        // at() throws for an unknown id, so callers pass an id that they have checked, just
        // created or read from a child list.
        const Node& node = nodes_.at(id);
        TiXmlElement e(tag);
        e.SetAttribute("Id", id);
        e.SetAttribute("Name", node.name);
        e.SetAttribute("Date", node.date);
        e.SetAttribute("Size", std::to_string(node.size));
        if (node.kind == Node::File) {
            e.SetAttribute("Md5", node.md5);
            e.SetAttribute("Shared", "false");
        }
        return e;
    };
    // Children of a resource or folder: folders and files as "Folders" and
    // "Files" elements, and the folders' own children when recursive.
    std::function<void(TiXmlElement&, const std::string&, bool)> fill = [&](TiXmlElement& parent,
                                                                             const std::string& id, bool rec) {
        for (const std::string& c : nodes_.at(id).children) {
            const bool file = nodes_.at(c).kind == Node::File;
            // The element is copied into the parent, so the recursion must fill that copy through
            // the returned pointer. Without recursion a folder appears with its own attributes and
            // no children.
            TiXmlElement* e = parent.InsertEndChild(element(file ? "Files" : "Folders", c))->ToElement();
            if (rec && !file)
                fill(*e, c, true);
        }
    };
    auto renamed = [&](const char* idName, const char* nameName, Node::Kind kind) {
        Node* node = entry(idName, kind);
        if (!node)
            return notFound(idName);
        // Child lists hold ids and not names, so a rename changes nothing else in the tree.
        node->name = request.parameter(nameName);
        return HttpResponse::ok(std::string());
    };
    auto moved = [&](const char* idName, Node::Kind kind, const char* parentName, Node::Kind parentKind,
                     bool answerFolder) {
        Node* node = entry(idName, kind);
        if (!node)
            return notFound(idName);
        // Both ends are checked before anything changes, so a refused move leaves the tree as it
        // was.
        if (!entry(parentName, parentKind))
            return notFound(parentName);
        const std::string id = request.parameter(idName);
        // Must come before the new parent is set, because detach finds the old list through the
        // node's parent field.
        detach(id);
        node->parent = request.parameter(parentName);
        nodes_.at(node->parent).children.push_back(id);
        // Built after the move. Folder moves answer with the folder's data, file moves with an
        // empty body.
        return HttpResponse::ok(answerFolder ? xml(element("FolderInfo", id)) : std::string());
    };
    auto deleted = [&](const char* idName, Node::Kind kind) {
        if (!entry(idName, kind))
            return notFound(idName);
        const std::string id = request.parameter(idName);
        // Goes before erase, which removes the node whose parent field detach reads. An id left in
        // the parent's list would make the next listing throw in at().
        detach(id);
        erase(id);
        return HttpResponse::ok(std::string());
    };
    auto created = [&](const char* parentName, Node::Kind parentKind) {
        if (!entry(parentName, parentKind))
            return notFound(parentName);
        // The new id is known to the client from this answer alone, so the folder's element is
        // sent back.
        const std::string id = add(Node::Folder, request.parameter(parentName), request.parameter("foldername"));
        return HttpResponse::ok(xml(element("FolderInfo", id)));
    };

    if (method == "createTopFolder")
        return created("resourceid", Node::Resource);
    if (method == "createFolder")
        return created("folderidparent", Node::Folder);
    if (method == "getContainerInfo") {
        TiXmlElement info("ContainerInfo");
        // Both numbers are the texts given to setSpace, sent as they are and not added up from the
        // files, so a test can report any fill level.
        info.SetAttribute("MaxSpace", maximum_);
        info.SetAttribute("UsedSpace", used_);
        return HttpResponse::ok(xml(info));
    }
    if (method == "getContainer") {
        TiXmlElement container("Container");
        // Lists the resources by id and name, in the order they were added. Their contents are
        // asked for with getResource.
        for (const std::string& r : resources_) {
            TiXmlElement* e = container.InsertEndChild(TiXmlElement("Resources"))->ToElement();
            e->SetAttribute("Id", r);
            e->SetAttribute("Name", nodes_.at(r).name);
        }
        return HttpResponse::ok(xml(container));
    }
    if (method == "getResource" || method == "getFolder") {
        const bool resource = method == "getResource";
        const char* idName = resource ? "resourceid" : "folderid";
        if (!entry(idName, resource ? Node::Resource : Node::Folder))
            return notFound(idName);
        const std::string id = request.parameter(idName);
        TiXmlElement top(resource ? "Resource" : "Folder");
        top.SetAttribute("Id", id);
        top.SetAttribute("Name", nodes_.at(id).name);
        // Goes below the first level when "rec" is exactly "true"; any other value lists the
        // direct children.
        fill(top, id, request.parameter("rec") == "true");
        return HttpResponse::ok(xml(top));
    }
    if (method == "getFolderInfo" || method == "getFileInfo") {
        const bool folder = method == "getFolderInfo";
        const char* idName = folder ? "folderid" : "fileid";
        if (!entry(idName, folder ? Node::Folder : Node::File))
            return notFound(idName);
        return HttpResponse::ok(xml(element(folder ? "FolderInfo" : "FileInfo", request.parameter(idName))));
    }
    if (method == "renameFile")
        return renamed("fileid", "filename", Node::File);
    if (method == "renameFolder")
        return renamed("folderid", "foldername", Node::Folder);
    // The four moves share one helper and differ in the kinds they accept: the "Top" forms move
    // into a resource, the others into a folder.
    if (method == "moveFile")
        return moved("fileid", Node::File, "folderid", Node::Folder, false);
    if (method == "moveTopFile")
        return moved("fileid", Node::File, "resourceid", Node::Resource, false);
    if (method == "moveFolder")
        return moved("folderid", Node::Folder, "folderidparent", Node::Folder, true);
    if (method == "moveTopFolder")
        return moved("folderid", Node::Folder, "resourceid", Node::Resource, true);
    if (method == "emptyResource") {
        Node* node = entry("resourceid", Node::Resource);
        if (!node)
            return notFound("resourceid");
        // A copy, because detach removes each child from the very list that would otherwise be
        // walked. The resource itself stays, now empty.
        const std::vector<std::string> children = node->children;
        for (const std::string& c : children) {
            detach(c);
            erase(c);
        }
        return HttpResponse::ok(std::string());
    }
    if (method == "deleteFile")
        return deleted("fileid", Node::File);
    if (method == "deleteFolder")
        return deleted("folderid", Node::Folder);
    return storageError("StorageException", "unknown method " + method);
}

// Stores a file sent with PUT. Every check comes before the first change, so a refused upload
// neither creates a file nor alters an existing one.
HttpResponse StorageServiceFake::upload(const HttpRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    HttpResponse response;
    if (chosen(request, response))
        return response;
    // This is the HTTP method; the operation is named by the parameter "method" further down.
    if (request.method != "PUT")
        return storageError("StorageException", "uploads are PUT requests", 405);
    if (request.parameter("accountid") != accountId_)
        return storageError("AccountNotFound", "no such account");
    if (request.parameter("oat") != oat(request, partnerKey_)) {
        ++badSignatures_;
        return storageError("AccessDenied", "bad signature", 403);
    }
    if (request.parameter("format") != "xml" || request.parameter("force") != "true")
        return storageError("StorageException", "unknown format");
    const std::string method = request.parameter("method");
    const bool top = method == "putTopFile";
    if (!top && method != "putFile")
        return storageError("StorageException", "unknown method " + method);
    // The target's parameter and its required kind go together: putTopFile names a resource,
    // putFile a folder.
    const char* const parentName = top ? "resourceid" : "folderid";
    const auto parent = nodes_.find(request.parameter(parentName));
    if (parent == nodes_.end() || parent->second.kind != (top ? Node::Resource : Node::Folder))
        return storageError("StorageException", "no such item " + request.parameter(parentName));
    // Compared as text, so for 10 received bytes "10" passes and "010" is refused.
    if (request.parameter("filesize") != std::to_string(request.bodyLength))
        return storageError("StorageException", "size differs: announced " + request.parameter("filesize") +
                                                    ", received " + std::to_string(request.bodyLength));
    // The digest is announced twice, as a parameter and as a header, and both must match the
    // received body. Their letters A to F are lowered first, so either case is accepted.
    std::string announced = request.parameter("filemd5");
    std::string header = request.header("content-md5");
    for (std::string* text : {&announced, &header})
        std::transform(text->begin(), text->end(), text->begin(),
                       [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (announced != request.bodyMd5 || header != request.bodyMd5)
        return storageError("StorageException", "md5 differs: announced " + announced + ", header " + header +
                                                    ", received " + request.bodyMd5);
    const std::string name = request.parameter("filename");
    std::string id;
    // A file of the same name in the target is replaced and keeps its id and its place in the
    // list. A folder of that name does not match, so a new file is added beside it.
    for (const std::string& c : parent->second.children)
        if (nodes_.at(c).kind == Node::File && nodes_.at(c).name == name)
            id = c;
    if (id.empty())
        id = add(Node::File, parent->first, name);
    Node& file = nodes_.at(id);
    file.date = date_;
    file.size = request.bodyLength;
    file.md5 = request.bodyMd5;
    file.content = request.body;
    // Kept bytes come first, even if they are all zero. Otherwise a body of zeros can be produced
    // again from its size, and for any other body just size and digest remain, so that a later
    // getFile fails with 500.
    file.stored = request.bodyKept ? Node::Kept : request.bodyZeros ? Node::Zeros : Node::Gone;
    // Carries the same attributes as the FileInfo of getFileInfo, so a client can read both
    // answers in one way.
    TiXmlElement info("FileInfo");
    info.SetAttribute("Id", id);
    info.SetAttribute("Name", name);
    info.SetAttribute("Date", file.date);
    info.SetAttribute("Size", std::to_string(file.size));
    info.SetAttribute("Md5", file.md5);
    info.SetAttribute("Shared", "false");
    return HttpResponse::ok(xml(info));
}

} // namespace test
} // namespace qx
