/*
 * Maps paths under the vault's root to ids and fills in missing MD5 digests while items are
 * loaded. getIdFromFullPath and computeParentId have to agree on the form of an id, because a
 * parent is found purely by cutting the id's text. Loading goes through updateBoFromItem, which
 * lets the base fill the object and then calls computeMd5 for a file without a digest. computeMd5
 * puts its result both in the object and in the store's attributes, so a store that keeps it
 * spares the next load the reading.
 */
#include "qj/LockvaneDeviceFileDao.h"

#include "dao/ContentDigest.h"
#include "dao/IInputStream.h"
#include "dao/Md5OutputStream.h"
#include "dbg/Log.h"
#include "diskfiledao/DevicePaths.h"
#include "drivers/IDriver.h"
#include "filedao/File.h"
#include "filedao/FileDaoTools.h"
#include "filedao/FileRevision.h"
#include "filedao/IFileOperator.h"
#include "qj/DummyMd5Consumer.h"
#include "tools/PathTools.h"

#include <stdexcept>
#include <vector>

namespace qx {
namespace qj {

using qx::diskfiledao::DevicePaths;

LockvaneDeviceFileDao::LockvaneDeviceFileDao(const path& root, const path& revisionsRoot, const qx::dao::DaoId& id,
                                             std::shared_ptr<const qx::options::SyncRule> rule,
                                             std::shared_ptr<qx::dao::ICypher> cypher,
                                             unsigned long revisionsToKeep)
    : VersionnedDeviceFileDao(root, revisionsRoot, id, std::move(rule), true, std::move(cypher), revisionsToKeep)
{
}

LockvaneDeviceFileDao::~LockvaneDeviceFileDao() = default;

qx::dao::DaoIterator LockvaneDeviceFileDao::begin() const
{
    Lock lock(getMutex());
    std::list<lazy_item> roots;
    // A child that cannot be had as a LazyItem under its id is left out of the walk.
    for (const item& child : getChildren(std::string()))
        if (const lazy_item found = getItemAs<LazyItem>(child->getId()))
            roots.push_back(found);
    return newIterator(roots);
}

std::string LockvaneDeviceFileDao::getIdFromFullPath(const path& fullPath) const
{
    Lock lock(getMutex());
    if (!DevicePaths::isUnder(fullPath, getRootPath()))
        throw std::invalid_argument("Path outside the vault");
    std::string id = filedao::daotools::upperAZ(DevicePaths::below(fullPath, getRootPath()).string());
    // The empty test has to come first, since back() needs a character; an empty remainder becomes
    // "/".
    if (id.empty() || id.back() != '/')
        id += "/";
    return qx::tools::PathTools::makeLockvaneSpecificId(id);
}

std::string LockvaneDeviceFileDao::computeParentId(const std::string& id) const
{
    // "^(.*)/.*/$": what precedes the last element, with its "/".
    if (id.size() < 2 || id.back() != '/')
        return std::string();
    // The search starts just before the final slash. For "/A/B/" it starts at index 3 and finds
    // the slash at 2, which gives "/A/"; for "/A/" it finds index 0, so the parent is the empty
    // id.
    const std::string::size_type slash = id.rfind('/', id.size() - 2);
    if (slash == std::string::npos || slash == 0)
        return std::string();
    return id.substr(0, slash) + "/";
}

LockvaneDeviceFileDao::path LockvaneDeviceFileDao::makeRevisionPath(const path& fullPath) const
{
    const std::string root = getRootPath().string();
    if (fullPath.string().compare(0, root.size(), root) == 0)
        return fullPath;
    return getRootPath() / fullPath;
}

void LockvaneDeviceFileDao::updateBoFromItem(qx::dao::IBusinessObject& target) const
{
    Lock lock(getMutex());
    // The base must run first, as the test below looks at the digest it loaded. Objects that are
    // not files fail the cast and stay as the base left them.
    VersionnedDeviceFileDao::updateBoFromItem(target);
    if (auto* file = dynamic_cast<qx::filedao::File*>(&target))
        if (file->getMd5().empty())
            computeMd5(*file);
}

void LockvaneDeviceFileDao::computeMd5(qx::filedao::File& file) const
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<qx::filedao::IFileOperator> op = getFileOperator();
    const path real = op->getRealUri(file.getFullPath());
    const std::shared_ptr<qx::dao::IInputStream> input = op->getDriver()->newInputStream(real);
    // The sink drops the bytes, so the content is read for its digest alone and is held one block
    // at a time.
    qx::dao::Md5OutputStream digest(std::make_shared<DummyMd5Consumer>(), input->getSize());
    std::vector<char> block(4096);
    for (;;) {
        const int n = input->read(block.data(), static_cast<int>(block.size()));
        if (n <= 0)
            break;
        digest.write(block.data(), n);
    }
    // In the form the store keeps digests in (keyed in an enciphered vault).
    const std::string md5 = qx::dao::ContentDigest::keptForm(op->contentDigest().get(), digest.getLastStreamMD5());
    // The object gets the kept form rather than the plain digest, so it agrees with the value
    // handed to the store below.
    file.setMd5(md5);
    // Only a catalogue keeps it; a plain store answers what it applies.
    qx::drivers::FileAttributes attributes = op->getFileAttributes(file.getFullPath());
    // The attributes are read first and only the digest is replaced, so writing them back leaves
    // the others as they were read.
    attributes.md5 = md5;
    op->setFileAttributes(file.getFullPath(), attributes);
}

} // namespace qj
} // namespace qx
