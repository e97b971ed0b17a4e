#pragma once
// Reads the children of one item of a DAO for the GUI program's trees and
// lists, in batches: "read_item_begin", then one "read_item_info" per
// `itemsPerEvent` children (an "item" element each, written by the DAO), a
// last "read_item_info" with the rest (possibly none), and "read_item_end";
// every event carries the item's full id as "parentId". With itemsPerEvent
// 0 all children go into the one last info event. A child the DAO no longer
// finds when it is read is left out and not counted; a child whose writing
// fails is sent with what the DAO wrote before the failure.
//
// Errors: an item the DAO does not know leaves execute (std::invalid_argument
// from getFullId; the worker reports it) before anything is pushed. A
// standard exception after that (the listing failed) ends the read with
// "read_item_end" alone, so every begin gets its end. An interruption of the
// worker (between children) leaves at once.
//
// Threads: executed once on the main worker; the DAO locks itself per call.

#include "actions/IAction.h"

#include <memory>
#include <string>

namespace qx {
namespace dao {
class IDao;
}
namespace events {
class EventQueue;
}

namespace app {

class ReadChildrenAction : public actions::IAction {
  public:
    // Throws std::invalid_argument for an empty DAO or queue.
    ReadChildrenAction(const std::string& id, const std::shared_ptr<dao::IDao>& dao,
                       unsigned long itemsPerEvent, const std::shared_ptr<events::EventQueue>& eventQueue);
    ~ReadChildrenAction() override;

    void execute() override;

  private:
    std::string m_id;
    std::shared_ptr<dao::IDao> m_dao;
    unsigned long m_itemsPerEvent;
    std::shared_ptr<events::EventQueue> m_eventQueue;
};

} // namespace app
} // namespace qx
