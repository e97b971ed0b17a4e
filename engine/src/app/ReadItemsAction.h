#pragma once
// One group of a read of listed items: pushes one "read_item_info" with an
// empty "parentId" holding an "item" element per item that its DAO finds,
// in the order given, written by the DAO (IDao::save); ids the DAO does not
// know, and pairs without a DAO, are left out. It sends no begin or end
// event (the engine facade and ReadItemsEndAction do). An error of a DAO
// leaves execute (the worker reports it).
//
// Threads: executed once on the main worker; each DAO locks itself.

#include "app/AbstractReadItemAction.h"

#include <list>
#include <memory>
#include <string>
#include <utility>

namespace qx {
namespace dao {
class IDao;
}

namespace app {

class ReadItemsAction : public AbstractReadItemAction {
  public:
    typedef std::list<std::pair<std::string, std::shared_ptr<dao::IDao>>> Items;

    ReadItemsAction(const Items& items, const std::shared_ptr<events::EventQueue>& eventQueue);
    ~ReadItemsAction() override;

    void execute() override;

  private:
    Items m_items;
};

} // namespace app
} // namespace qx
