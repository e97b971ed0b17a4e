/*
 * Sets up the disk DAO for the computer's own files, with an empty root and a null cypher, and
 * walks them through the generic file iterator.
 */
#include "diskfiledao/HostFileDao.h"

#include "dao/DaoIterator.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "tools/VolumeToSerialManager.h"

#include <typeinfo>

namespace qx {
namespace diskfiledao {

HostFileDao::HostFileDao(const qx::dao::DaoId& id, std::shared_ptr<const qx::options::SyncRule> rule,
                         bool md5, bool digest)
    : DiskFileDao(path(), id, std::move(rule), true, md5, digest, std::shared_ptr<qx::dao::ICypher>())
{
}

HostFileDao::~HostFileDao() = default;

qx::dao::DaoIterator HostFileDao::newIterator(std::list<lazy_item> roots) const
{
    return qx::dao::DaoIterator(std::make_shared<qx::filedao::AbstractFileDaoIterator>(*this, roots, true));
}

bool HostFileDao::readsFoldersAsListed() const
{
    // Compares the dynamic type, so an object of a derived class answers false unless that class
    // overrides this.
    return typeid(*this) == typeid(HostFileDao);
}

bool HostFileDao::joinsIdsInFolders() const
{
    // Asked anew at each call, as the answer is not kept here.
    return qx::tools::VolumeToSerialManager::getInstance()->isIdentity();
}

} // namespace diskfiledao
} // namespace qx
