#pragma once
// The file driver of the online storage: one resource of the storage
// service driven by path, like a disk, for the file layer (file operator,
// file DAO, verified copy). Every answer comes from the resource's folder
// tree (RemoteRepository), loaded from the service on first use; every
// change is a storage request (BrivekRawDriver), and the tree follows each
// request that succeeded, so tree and service stay in agreement even when
// a later step of an operation fails.
//
// Paths are relative to the resource, "/" between names, with or without a
// leading "/" ("" and "/" are the resource itself). The last name is the
// service's name of the entry; an entry whose parent is "" or "/" sits at
// the resource's top and every request about it takes the top form (the
// resource's id, never the root's placeholder id "0").
//
// Capabilities: direct copy of a local file and caller-supplied streams;
// no streams of its own (std::logic_error "Streaming not supported, bad
// driver"), no transactions (std::logic_error "Transaction not supported,
// bad driver"). No SHA-256 (the empty text); getFileMD5 answers the
// service's MD5.
//
// Operations beyond IFileDriver's contract:
// - directCopy creates the missing folders of the target first, from the
//   top down; readFromInputStream creates none (a missing parent is the
//   tree's std::invalid_argument) and sends the size and MD5 last given to
//   preCopyAttributes.
// - writeToOutputStream of a folder or of an unknown path:
//   std::runtime_error "unknow file <path>". The received bytes must have
//   the MD5 that the tree holds for the file (dao::ConveyorCheckException).
// - an upload that the service stored with another MD5 fails with
//   dao::ConveyorCheckException; the entry is deleted on the service and
//   the file it replaced leaves the tree.
// - find and isDirectory answer false for what the tree does not hold;
//   removeFile, removeFolder, moveFile and moveFolder answer false when
//   the tree does not hold the entry or a request fails (the reason is
//   traced); the lookups at the start of a move (the destination's folder,
//   the source) raise instead.
// - moveFile replaces a file that lies at the destination (the old entry
//   is deleted once the moved one holds its name); moveFolder never
//   replaces anything. A move is one request to the new folder and, when
//   the name changes, a rename; when an entry of the old name already
//   lies in the new folder, the rename comes first.
// - createFolder refuses a path where the tree holds a file
//   (tools::FileException code 17), and so do the uploads for a path
//   where it holds a folder.
// - toString lists a subtree; emptyResource deletes everything of the
//   resource and reloads the tree.
// A failed load leaves the tree unloaded, so the next operation tries
// again; its exception leaves the operation that asked for it.
//
// Threads and locks. The driver's recursive lock guards the tree (loading,
// reading and updating it) and folder creation; the storage client serves
// one request at a time under a second lock, taken after the first when
// both are held. No lock of the driver is held while a file's body
// transfers: an upload or download runs under the client's lock only, and
// the tree is updated under the driver's lock afterwards, so other threads
// may read the tree during a transfer. stop() takes neither lock: it may be
// called from any thread and ends a running transfer within about a second
// ("stopped operation", code 4); the driver's client then refuses every
// later transfer, while its other requests still work.

#include "drivers/FileAttributes.h"
#include "filedao/AbstractFileDriver.h"
#include "orbeli/FileInfo.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace orbeli {

class BrivekRawDriver;
class RemoteRepository;

class BrivekFileDriver : public filedao::AbstractFileDriver {
  public:
    // Makes the storage client and asks the service for the resource's id
    // (its failure leaves the constructor). The tree is not loaded yet.
    BrivekFileDriver(const std::string& storageId, const std::string& partnerKey, const std::string& serviceUrl,
                     const std::string& soapEndpoint, const std::string& resourceName,
                     const std::string& userAgent);
    ~BrivekFileDriver() override;

    std::shared_ptr<drivers::DriverCapabilities> getCapabilities() const override;
    void directCopy(const path& source, const path& destination) override;
    void readFromInputStream(const path& file, std::shared_ptr<dao::IInputStream> stream) override;
    void writeToOutputStream(const path& file, std::shared_ptr<dao::IOutputStream> stream) override;
    bool find(const path& file) const override;
    void stop() override;
    drivers::FileAttributes getFileAttributes(const path& file) const override;
    drivers::FileAttributes setFileAttributes(const path& file, const drivers::FileAttributes& attributes) override;
    std::string getFileMD5(const path& file) const override;
    std::list<tools::FileSystemTools::LogicalDrive> getLogicalDrives() const override;
    bool isDirectory(const path& file) const override;
    std::list<path> listDirectory(const path& folder) const override;
    bool isEmpty(const path& file) const override;
    bool isPathEquivalent(const path& first, const path& second) const override;
    bool isPathTargetable(const path& file) const override;
    void preCopyAttributes(const drivers::FileAttributes& attributes, const path& source,
                           const path& destination) override;
    void postCopyAttributes(const drivers::FileAttributes& attributes, const path& source,
                            const path& destination) override;
    bool removeFile(const path& file) override;
    bool removeFolder(const path& folder) override;
    void createEmptyFile(const path& file) override;
    void createFolder(const path& folder) override;
    bool moveFile(const path& from, const path& to) override;
    bool moveFolder(const path& from, const path& to) override;
    std::shared_ptr<drivers::ITransaction> makeTransaction() const override;

    // The subtree at the path, depth first, one line per entry, "| " per
    // level: "+ <id>  <name>" for a folder, "<id>  <name>  " for a file,
    // "Error at <path>" for a path the tree does not hold.
    virtual std::wstring toString(const path& p);
    virtual void emptyResource();

    const std::string& getResourceId() const { return resourceId_; }

  private:
    typedef std::lock_guard<std::recursive_mutex> Lock;
    typedef std::lock_guard<std::mutex> RequestLock;
    struct Place;

    // Loads the tree unless it is; the driver's lock must be held.
    void load() const;
    void createFolderLocked(const path& folder);
    // The record at the path, or empty when the tree holds none.
    FileInfoPtr entryAt(const path& p) const;
    // After an upload: the record goes into the tree when the folder it was
    // sent to is still there.
    void addUploaded(const path& file, const Place& place, const FileInfoPtr& parent, const FileInfoPtr& record);
    // After an upload the service stored with another digest: the file it
    // replaced is gone from the tree too.
    void forgetReplaced(const Place& place);
    bool move(const path& from, const path& to, bool folder);
    void walk(const path& p, int depth, std::wstring& out) const;

    const std::shared_ptr<BrivekRawDriver> client_;
    const std::string resourceName_;
    std::string resourceId_;
    mutable std::shared_ptr<RemoteRepository> tree_;
    mutable std::recursive_mutex mutex_;
    mutable std::mutex requestMutex_;
    mutable bool loaded_ = false;
    drivers::FileAttributes pending_;
};

} // namespace orbeli
} // namespace qx
