#pragma once
// Turns a backup-side file DAO into an enciphered one: installs a
// CatalogFileOperator (the catalogue driver for names, the physical driver
// for numbered contents under the DAO's root) into the decorated DAO itself,
// so that the DAO stores through the catalogue also when it is used without
// the decorator (getFileDao()).
//
// - The catalogue driver is registered with the transaction manager while
//   the decorator lives (the manager keeps it only when it supports
//   transactions), so a backup run writes it in batches.
// - A temporary folder left by an older build (it received plain copies of
//   sources, on the device) is emptied when the decorator is built; nothing
//   is written there any more. A failure to empty it is traced.
// - getRealUri(item): the decorated DAO's; any failure becomes
//   std::invalid_argument "bad business object".
// - The mirror-folder argument is not used.
// - newStoredFormOperator(): a read-only operator that shows this store as
//   it lies on the medium (StoredFormOperator: stored names, stored bytes),
//   for a copy that must not hold it in the clear.
// Threads and locks: the decorated DAO's (the decorator adds none).

#include "filedao/AbstractFileDaoDecorator.h"

namespace qx {
namespace drivers {
class IFileDriver;
}

namespace filedao {

class CatalogDecorator : public AbstractFileDaoDecorator {
  public:
    CatalogDecorator(std::shared_ptr<IFileDao> decorated, std::shared_ptr<qx::drivers::IFileDriver> physicalDriver,
                     std::shared_ptr<qx::drivers::IFileDriver> catalogueDriver, const path& mirrorFolder,
                     const path& temporaryFolder);
    ~CatalogDecorator() override;

    std::shared_ptr<qx::drivers::IFileDriver> getCatalogDriver() const { return m_catalogue; }
    std::shared_ptr<qx::drivers::IFileDriver> getPhysicalDriver() const { return m_physical; }

    path getRealUri(item target) const override;
    std::shared_ptr<IFileOperator> newStoredFormOperator() const;

  private:
    std::shared_ptr<qx::drivers::IFileDriver> m_physical;
    std::shared_ptr<qx::drivers::IFileDriver> m_catalogue;
};

} // namespace filedao
} // namespace qx
