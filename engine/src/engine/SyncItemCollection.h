#pragma once
// The actions of one run, in the order they were added. A plain container:
// used by the run's worker only.

#include "actions/IAction.h"

#include <deque>
#include <memory>

namespace qx {
namespace engine {

class SyncItemCollection {
  public:
    typedef std::shared_ptr<qx::actions::IAction> ActionPtr;
    typedef std::deque<ActionPtr>::iterator iterator;
    typedef std::deque<ActionPtr>::const_iterator const_iterator;

    iterator begin() { return m_actions.begin(); }
    iterator end() { return m_actions.end(); }
    const_iterator begin() const { return m_actions.begin(); }
    const_iterator end() const { return m_actions.end(); }
    void add(ActionPtr action) { m_actions.push_back(std::move(action)); }
    void clear() { m_actions.clear(); }
    std::size_t size() const { return m_actions.size(); }
    bool empty() const { return m_actions.empty(); }

  private:
    std::deque<ActionPtr> m_actions;
};

} // namespace engine
} // namespace qx
