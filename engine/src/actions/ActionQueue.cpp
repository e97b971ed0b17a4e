#include "actions/ActionQueue.h"

#include <boost/thread/lock_types.hpp>
#include <stdexcept>

namespace qx {
namespace actions {

ActionQueue::ActionQueue() = default;

ActionQueue::~ActionQueue() = default;

void ActionQueue::push(ActionPtr action)
{
    if (!action)
        throw std::invalid_argument("action queue: an empty action cannot be pushed");
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        // The queue has no bound, so this never waits; it is kept so that a
        // bound would only have to change canBePushed.
        m_mayPush.wait(lock, [] { return true; });
        m_actions.push_back(std::move(action));
    }
    m_notEmpty.notify_one();
}

void ActionQueue::pushFront(ActionPtr action)
{
    if (!action)
        throw std::invalid_argument("action queue: an empty action cannot be pushed");
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        m_actions.push_front(std::move(action));
    }
    m_notEmpty.notify_one();
}

ActionQueue::ActionPtr ActionQueue::pop()
{
    ActionPtr action;
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return !m_actions.empty(); });
        action = std::move(m_actions.front());
        m_actions.pop_front();
    }
    m_mayPush.notify_one();
    return action;
}

void ActionQueue::clear()
{
    std::deque<ActionPtr> dropped;
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        dropped.swap(m_actions);
    }
    m_mayPush.notify_one();
    // The actions are destroyed here, outside the lock, in case one of their
    // destructors touches the queue.
}

int ActionQueue::remove_if(const Predicate& predicate)
{
    if (!predicate)
        throw std::invalid_argument("action queue: remove_if needs a predicate");
    std::deque<ActionPtr> kept;
    std::deque<ActionPtr> removed;
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        // Copies, so that a predicate that throws leaves the queue as it was.
        for (const ActionPtr& action : m_actions)
            (predicate(action) ? removed : kept).push_back(action);
        m_actions.swap(kept);
    }
    m_mayPush.notify_one();
    return static_cast<int>(removed.size());
}

bool ActionQueue::canBePushed() const
{
    return true;
}

bool ActionQueue::canBePopped() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return !m_actions.empty();
}

} // namespace actions
} // namespace qx
