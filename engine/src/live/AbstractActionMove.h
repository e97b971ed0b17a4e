#pragma once
// The sync action of an item that moved on the computer: what a move needs
// (the items at the old place, the items at the new place, both paths). The
// action's item triple (getItems) is the old one: computer item (host) and
// backup item (snapshot); the device slots are empty in live backup. Made
// with file verification off and 5 retries.
// One action object serves one execution, on the action queue's worker.

#include "engine/AbstractSyncAction.h"

#include <string>

namespace qx {
namespace live {

class AbstractActionMove : public qx::engine::AbstractSyncAction {
  public:
    AbstractActionMove(std::shared_ptr<qx::events::EventQueue> eventQueue,
                       std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory,
                       const qx::engine::ItemTriple& oldItems, const qx::engine::ItemTriple& newItems,
                       const qx::engine::FileDaoTriple& daos, const std::wstring& oldPath,
                       const std::wstring& newPath);
    ~AbstractActionMove() override;

    void execute() override = 0;

    const qx::engine::ItemTriple& getNewItems() const { return newItems; }
    const qx::engine::FileDaoTriple& getFileDaos() const { return fileDaos; }
    const std::wstring& getOldPath() const { return oldPath; }
    const std::wstring& getNewPath() const { return newPath; }

  protected:
    qx::engine::ItemTriple newItems;
    qx::engine::FileDaoTriple fileDaos;
    std::wstring oldPath;
    std::wstring newPath;
};

} // namespace live
} // namespace qx
