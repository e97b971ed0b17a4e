/*
 * Puts a catalogue-backed file operator into an existing DAO and ties the catalogue driver's
 * transaction registration to the decorator's lifetime. The constructor empties the old temporary
 * folder, installs the operator, then registers the driver; the destructor undoes only the
 * registration, so the DAO keeps its operator.
 */
#include "filedao/CatalogDecorator.h"

#include "dbg/Log.h"
#include "drivers/IFileDriver.h"
#include "drivers/TransactionManager.h"
#include "filedao/CatalogFileOperator.h"
#include "filedao/StoredFormOperator.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <stdexcept>

namespace qx {
namespace filedao {

namespace {

void emptyLeftoverFolder(const boost::filesystem::path& folder)
{
    if (folder.empty())
        return;
    boost::system::error_code ec;
    // The status is taken without following links, so a link standing in the folder's place is
    // left alone and its target is not emptied.
    const boost::filesystem::file_status status = boost::filesystem::symlink_status(folder, ec);
    if (ec || !boost::filesystem::is_directory(status))
        return;
    std::size_t left = 0;
    for (boost::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which ends the loop: with five entries of which two cannot be
        // removed, all five are still tried and left ends at 2.
        boost::system::error_code removal;
        boost::filesystem::remove_all(it->path(), removal);
        if (removal)
            ++left;
    }
    if (ec || left > 0) {
        qx::dbg::Log log("emptyLeftoverFolder");
        log << "temporary folder not emptied: " << left << " left";
    }
}

} // namespace

CatalogDecorator::CatalogDecorator(std::shared_ptr<IFileDao> decorated,
                                   std::shared_ptr<qx::drivers::IFileDriver> physicalDriver,
                                   std::shared_ptr<qx::drivers::IFileDriver> catalogueDriver, const path&,
                                   const path& temporaryFolder)
    : AbstractFileDaoDecorator(decorated), m_physical(std::move(physicalDriver)),
      m_catalogue(std::move(catalogueDriver))
{
    emptyLeftoverFolder(temporaryFolder);
    decorated->setFileOperator(
        std::make_shared<CatalogFileOperator>(m_physical, m_catalogue, decorated->getRootPath(), temporaryFolder));
    // Comes last because the operator's constructor throws on a null driver, and no destructor
    // would then run to unregister.
    qx::drivers::TransactionManager::getInstance()->registerDriver(m_catalogue);
}

CatalogDecorator::~CatalogDecorator()
{
    // An exception leaving a destructor would end the process.
    try {
        qx::drivers::TransactionManager::getInstance()->unregisterDriver(m_catalogue);
    } catch (...) {
    }
}

CatalogDecorator::path CatalogDecorator::getRealUri(item target) const
{
    try {
        return AbstractFileDaoDecorator::getRealUri(target);
    } catch (...) {
        throw std::invalid_argument("bad business object");
    }
}

std::shared_ptr<IFileOperator> CatalogDecorator::newStoredFormOperator() const
{
    // The cast gives null when the DAO's operator has since been replaced by another kind.
    return std::make_shared<StoredFormOperator>(
        std::dynamic_pointer_cast<CatalogFileOperator>(getFileDao()->getOperator()));
}

} // namespace filedao
} // namespace qx
