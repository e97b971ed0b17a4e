/*
 * Answers DAO calls with nothing: an empty pointer, list or text, false, zero or no action. The
 * lookups, changes and path operations ignore their arguments, so they need no order of calls.
 * Walks are over at once, through end() or a NullFileDaoIterator. newOutputStream alone looks at
 * its argument, to give a File a stream that drops what is written.
 */
#include "diskfiledao/NullFileDao.h"

#include "dao/DaoIterator.h"
#include "diskfiledao/NullFileDaoIterator.h"
#include "diskfiledao/NullOutputDiskFileStream.h"
#include "filedao/File.h"
#include "filedao/Folder.h"

namespace qx {
namespace diskfiledao {

using qx::filedao::File;
using qx::filedao::Folder;

NullFileDao::NullFileDao(const path& rootPath, const qx::dao::DaoId& id,
                         std::shared_ptr<const qx::options::SyncRule> rule)
    : DiskFileDao(rootPath, id, std::move(rule), false, false, false, std::shared_ptr<qx::dao::ICypher>())
{
}

NullFileDao::~NullFileDao() = default;

// The rule given to the constructor goes to the base, yet callers who ask here see none.
std::shared_ptr<const qx::options::SyncRule> NullFileDao::getSyncRule() const
{
    return std::shared_ptr<const qx::options::SyncRule>();
}

qx::dao::DaoIterator NullFileDao::begin() const
{
    return end();
}

// Each call makes a fresh iterator that is finished from the start, whatever roots were passed.
qx::dao::DaoIterator NullFileDao::newIterator(std::list<lazy_item>) const
{
    return qx::dao::DaoIterator(std::make_shared<detail::NullFileDaoIterator>());
}

void NullFileDao::save(const std::string&, TiXmlElement&) const {}

// An empty pointer is the normal result here and no error is thrown, so a caller must test it
// before use.
NullFileDao::item NullFileDao::createItem(item, std::shared_ptr<qx::dao::Conveyor>)
{
    return item();
}

NullFileDao::item NullFileDao::renameItem(item, const std::wstring&)
{
    return item();
}

void NullFileDao::deleteItem(item) {}

NullFileDao::item NullFileDao::getItem(const std::string&) const
{
    return item();
}

void NullFileDao::updateBoFromItem(qx::dao::IBusinessObject&) const {}

void NullFileDao::updateItem(item, item, std::shared_ptr<qx::dao::Conveyor>) const {}

NullFileDao::item NullFileDao::retrieveItem(item)
{
    return item();
}

std::list<std::string> NullFileDao::readChildren(const std::string&) const
{
    return std::list<std::string>();
}

NullFileDao::item NullFileDao::moveItem(item, item, item)
{
    return item();
}

NullFileDao::item NullFileDao::copyItem(item, item, std::shared_ptr<qx::dao::Conveyor>)
{
    return item();
}

NullFileDao::item NullFileDao::moveItem(item, item)
{
    return item();
}

NullFileDao::item NullFileDao::getParent(const std::string&) const
{
    return item();
}

std::string NullFileDao::getParentId(const std::string&) const
{
    return std::string();
}

std::list<NullFileDao::item> NullFileDao::getChildren(const std::string&) const
{
    return std::list<item>();
}

void NullFileDao::setNonTargetablePaths(const std::list<path>&) {}

// False even for the root path given at construction.
bool NullFileDao::isPathTargetable(const path&) const
{
    return false;
}

// The argument's static type picks the overload, so the File and Folder forms need empty bodies of
// their own; one left out would fall to the base.
std::shared_ptr<Folder> NullFileDao::createItem(std::shared_ptr<Folder>)
{
    return std::shared_ptr<Folder>();
}

std::shared_ptr<File> NullFileDao::createItem(std::shared_ptr<File>, std::shared_ptr<qx::dao::Conveyor>)
{
    return std::shared_ptr<File>();
}

std::shared_ptr<File> NullFileDao::createFile(const path&, const path&, item,
                                              std::shared_ptr<qx::dao::Conveyor>)
{
    return std::shared_ptr<File>();
}

std::shared_ptr<Folder> NullFileDao::createFolder(const path&, const path&, item)
{
    return std::shared_ptr<Folder>();
}

// The argument is not touched, so an empty pointer does no harm.
void NullFileDao::deleteItem(std::shared_ptr<Folder>) {}

void NullFileDao::deleteItem(std::shared_ptr<File>) {}

std::shared_ptr<File> NullFileDao::moveItem(std::shared_ptr<Folder>, std::shared_ptr<File>,
                                            std::shared_ptr<File>)
{
    return std::shared_ptr<File>();
}

std::shared_ptr<Folder> NullFileDao::moveItem(std::shared_ptr<Folder>, std::shared_ptr<Folder>,
                                              std::shared_ptr<Folder>)
{
    return std::shared_ptr<Folder>();
}

std::shared_ptr<File> NullFileDao::moveItem(std::shared_ptr<Folder>, std::shared_ptr<File>, const path&)
{
    return std::shared_ptr<File>();
}

std::shared_ptr<Folder> NullFileDao::moveItem(std::shared_ptr<Folder>, std::shared_ptr<Folder>, const path&)
{
    return std::shared_ptr<Folder>();
}

// Returns without an error though no folder is made: removeFolder on the same path still answers
// false.
void NullFileDao::createFolder(const path&) {}

void NullFileDao::createEmptyFile(const path&) {}

bool NullFileDao::removeFolder(const path&)
{
    return false;
}

bool NullFileDao::removeFile(const path&)
{
    return false;
}

bool NullFileDao::moveFile(const path&, const path&)
{
    return false;
}

bool NullFileDao::moveFolder(const path&, const path&)
{
    return false;
}

// Zero is also the size of an empty file, so the answer cannot tell a missing file from an empty
// one.
std::uint64_t NullFileDao::getFileSize(const path&) const
{
    return 0;
}

// As a time, zero reads as the start of 1970, not as an error.
std::time_t NullFileDao::getFileLastWriteTime(const path&) const
{
    return 0;
}

std::list<qx::tools::FileSystemTools::LogicalDrive> NullFileDao::getLogicalDrives() const
{
    return std::list<qx::tools::FileSystemTools::LogicalDrive>();
}

std::shared_ptr<qx::dao::IOutputStream> NullFileDao::newOutputStream(item target) const
{
    // The cast fails both for an empty target and for an item that is not a File, so both get the
    // empty pointer below. The File itself is not passed on to the stream.
    if (std::dynamic_pointer_cast<File>(target))
        return std::make_shared<NullOutputDiskFileStream>();
    return std::shared_ptr<qx::dao::IOutputStream>();
}

} // namespace diskfiledao
} // namespace qx
