#pragma once
// The item cache of a DAO: the items it has met, in a tree keyed by id.
//
// - addNode(id, item, parentId) caches an item under its parent (no parent
//   when parentId is unknown); adding a known id again replaces its item and
//   marks its children as not read, so the next getChildren reads them again.
// - getChildren(id) reads the item's children from storage the first time
//   (through item->getDao().readChildren(id), which must add each child here
//   with addNode(childId, child, id) and answer the child ids) and answers
//   them sorted in location order (boSortFunctor), whatever order the store
//   listed them in. An unknown id answers an empty list and reads nothing.
// - updateChildren(id) reads them again; updateChildrenListingUnanswered
//   also names the cached children the reading no longer answered.
// - A DAO whose readChildren(id) could not read the whole folder (a listing
//   that failed or was cut short) calls keepChildrenUnread(id) from inside
//   it: the children it answered are linked, but the folder stays unread,
//   so the next getChildren reads it again instead of taking a partial
//   listing for the folder's content.
// - A readChildren error propagates and leaves the children marked unread;
//   an answered id that readChildren did not add throws
//   std::invalid_argument "tools::Tree:  child node not found".
// - removeNode takes the item's whole subtree out; forgetNode does so too
//   and leaves the parent to be read again; clear forgets everything.
//
// No lock of its own: the owning DAO calls it under its recursive lock. The
// reading operations are const for the DAO's const queries but fill the cache.
// Dao is the DAO interface type (qx::filedao::IFileDao); it must declare
// readChildren(const std::string&) const -> std::list<std::string>.

#include "dao/AbstractLazyBusinessObject.h"
#include "dao/IBusinessObject.h"
#include "tools/Tree.h"

#include <list>
#include <memory>
#include <set>
#include <string>

namespace qx {
namespace dao {

template <class Dao> class BORepository {
public:
    typedef std::shared_ptr<AbstractLazyBusinessObject<Dao>> item_type;

    struct Node {
        Node() : childrenLoaded(false) {}
        Node(item_type i, bool loaded) : item(i), childrenLoaded(loaded) {}
        item_type item;
        bool childrenLoaded;
    };

    BORepository() = default;
    virtual ~BORepository() = default;

    virtual void addNode(const std::string& id, item_type item, const std::string& parentId)
    {
        m_tree.addNode(id, Node(item, false), parentId);
    }

    // addNode for an item whose DAO reads no children (a file): its children
    // count as read, so getChildren answers the linked ones (none, mostly)
    // without asking the DAO.
    void addLeaf(const std::string& id, item_type item, const std::string& parentId)
    {
        m_tree.addNode(id, Node(std::move(item), true), parentId);
    }

    virtual std::list<item_type> getChildren(const std::string& id) const { return childrenAs<item_type>(id); }

    // getChildren as pointers of another type (one the items convert to),
    // without a second list.
    template <class Pointer> std::list<Pointer> childrenAs(const std::string& id) const
    {
        const Node* node = m_tree.findValue(id);
        if (!node || !node->item)
            return std::list<Pointer>();
        if (!node->childrenLoaded)
            updateChildren(id);
        std::list<Pointer> children;
        m_tree.forEachChild(id, [&children](const Node& child) { children.push_back(child.item); });
        // boSortFunctor's order, without a copy of a pointer per comparison.
        children.sort([](const Pointer& a, const Pointer& b) { return a->getId() < b->getId(); });
        return children;
    }

    // getChildren's reading, without the list (an unknown id reads nothing).
    void loadChildren(const std::string& id) const
    {
        const Node* node = m_tree.findValue(id);
        if (node && node->item && !node->childrenLoaded)
            updateChildren(id);
    }

    virtual void updateChildren(const std::string& id) const { reread(id, nullptr); }

    // As updateChildren, and answers the ids of the children cached under
    // this node as their parent that a complete reading did not answer: items
    // the store no longer lists, or ones the DAO cached by another way (the
    // folders that lead to a target). Reading never drops them, so the caller
    // decides. Empty after a partial reading, which proves nothing.
    virtual std::list<std::string> updateChildrenListingUnanswered(const std::string& id) const
    {
        std::list<std::string> unanswered;
        reread(id, &unanswered);
        return unanswered;
    }

    // See the contract above; only meaningful inside readChildren(id).
    virtual void keepChildrenUnread(const std::string& id) const { m_keepUnread.insert(id); }

    virtual item_type getNode(const std::string& id) const { return m_tree.getNode(id).item; }

    // The children cached under the item (0 for an unknown id).
    std::size_t childCount(const std::string& id) const { return m_tree.childCount(id); }

    virtual void removeNode(const std::string& id) { m_tree.removeNode(id); }

    // Drops the item of this id, when removable(item) accepts it, with what
    // lies beneath it, and marks the children of the nodes that list it
    // unread, so the next getChildren of its parent reads them again (and
    // caches the item anew if the store still holds it).
    template <class Removable> void forgetNode(const std::string& id, Removable removable)
    {
        m_tree.removeNodeIf(
            id, [&removable](const Node& node) { return node.item && removable(node.item); },
            [](Node& parent) { parent.childrenLoaded = false; });
    }

    virtual item_type getParentNode(const std::string& id) const { return m_tree.getParentNode(id).item; }

    virtual std::string getParentNodeId(const std::string& id) const { return m_tree.getParentNodeId(id); }

    virtual void clear() { m_tree.clear(); }

private:
    void reread(const std::string& id, std::list<std::string>* unanswered) const
    {
        const Node* node = m_tree.findValue(id);
        if (!node || !node->item)
            return;
        // The item is held while its DAO reads: reading may replace it.
        const item_type item = node->item;
        if (!m_keepUnread.empty())
            m_keepUnread.erase(id);
        const std::list<std::string> ids = item->getDao().readChildren(id);
        const bool partial = !m_keepUnread.empty() && m_keepUnread.erase(id) != 0;
        if (ids.size() != m_tree.childCount(id))
            for (const std::string& childId : ids)
                m_tree.linkChild(id, childId);
        // Found again: reading may have replaced the node's item.
        Node* loaded = m_tree.findValue(id);
        if (!loaded || !loaded->item)
            return;
        loaded->childrenLoaded = !partial;
        if (!unanswered || partial)
            return;
        const std::set<std::string> answered(ids.begin(), ids.end());
        for (const Node& child : m_tree.getChildren(id)) {
            if (!child.item)
                continue;
            const std::string childId = child.item->getId();
            if (!answered.count(childId) && m_tree.getParentNodeId(childId) == id)
                unanswered->push_back(childId);
        }
    }

    mutable qx::tools::Tree<std::string, Node> m_tree;
    mutable std::set<std::string> m_keepUnread;
};

} // namespace dao
} // namespace qx
