#pragma once
// A tree of values keyed by a unique key, with lookups through a hash map
// (Key must be hashable with std::hash).
//
// - The map owns every node; a node knows its parent (none when it was added
//   without a known parent) and, in order, its children.
// - A default-constructed Value stands for "no node" in every answer.
// - addNode of a known key replaces only the value (parent and children
//   stay); a new node is appended to its parent's children.
// - linkChild puts a known node at the front of another's children without
//   changing the child's own parent pointer (a node added before its parent
//   was known gets linked this way). A node may so be listed under several
//   nodes.
// - removeNode takes the node out of every children list that holds it and
//   removes everything beneath it the same way (the whole subtree goes).
// No lock: the owner serialises the calls.

#include <cstddef>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qx {
namespace tools {

template <class Key, class Value> class Tree {
public:
    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    virtual ~Tree() = default;

    virtual Value getNode(const Key& key) const
    {
        const Node* node = find(key);
        return node ? node->value : Value();
    }

    virtual void addNode(const Key& key, const Value& value, const Key& parentKey)
    {
        if (Node* node = find(key)) {
            node->value = value;
            return;
        }
        Node* parent = find(parentKey);
        // The map keeps its elements where they are: the node holds its own
        // key's address, so the key is kept once.
        const auto placed = m_nodes.emplace(key, Node(value));
        Node* raw = &placed.first->second;
        raw->key = &placed.first->first;
        if (parent) {
            raw->parent = parent;
            attach(parent, raw, false);
        }
    }

    virtual void removeNode(const Key& key)
    {
        Node* root = find(key);
        if (!root)
            return;
        if (root->children.empty()) {
            // A leaf (most are): nothing beneath it to collect.
            for (const Link& link : root->containers)
                link.first->children.erase(link.second);
            m_nodes.erase(m_nodes.find(*root->key));
            return;
        }
        // Collect the subtree first (without recursion, so deep folder trees
        // cannot exhaust the stack; a node linked twice inside it is taken once).
        std::set<Node*> doomed;
        std::vector<Node*> pending(1, root);
        while (!pending.empty()) {
            Node* current = pending.back();
            pending.pop_back();
            if (!doomed.insert(current).second)
                continue;
            for (Node* child : current->children)
                pending.push_back(child);
        }
        // Every child of a doomed node is doomed, so only the lists of the
        // nodes that stay need mending.
        for (Node* node : doomed)
            for (const Link& link : node->containers)
                if (!doomed.count(link.first))
                    link.first->children.erase(link.second);
        for (Node* node : doomed)
            m_nodes.erase(m_nodes.find(*node->key)); // not by the key: it lives in the element
    }

    // The value of the node, to read or change in place; none for an
    // unknown key. Valid until that node is removed (other nodes may come
    // and go meanwhile).
    Value* findValue(const Key& key)
    {
        Node* node = find(key);
        return node ? &node->value : nullptr;
    }

    // Calls visit(value) for each child of the node, in order, without
    // copying the list; visit must not change the tree.
    template <class Visit> void forEachChild(const Key& key, Visit visit) const
    {
        if (const Node* node = find(key))
            for (const Node* child : node->children)
                visit(child->value);
    }

    std::size_t childCount(const Key& key) const
    {
        const Node* node = find(key);
        return node ? node->children.size() : 0;
    }

    virtual std::list<Value> getChildren(const Key& key) const
    {
        std::list<Value> out;
        if (const Node* node = find(key))
            for (const Node* child : node->children)
                out.push_back(child->value);
        return out;
    }

    virtual Value getParentNode(const Key& key) const
    {
        const Node* node = find(key);
        return node && node->parent ? node->parent->value : Value();
    }

    virtual Key getParentNodeId(const Key& key) const
    {
        const Node* node = find(key);
        return node && node->parent ? *node->parent->key : Key();
    }

    virtual void clear() { m_nodes.clear(); }

    // removeNode for a node whose value removable(value) accepts, after
    // change(value) was called on the value of every node whose children
    // list holds it (for the caller to change in place). Answers whether
    // the node went. One look-up for a leaf.
    template <class Removable, class Change> bool removeNodeIf(const Key& key, Removable removable, Change change)
    {
        const auto it = m_nodes.find(key);
        if (it == m_nodes.end() || !removable(it->second.value))
            return false;
        Node* node = &it->second;
        for (const Link& link : node->containers)
            change(link.first->value);
        if (!node->children.empty()) {
            removeNode(key);
            return true;
        }
        for (const Link& link : node->containers)
            link.first->children.erase(link.second);
        m_nodes.erase(it);
        return true;
    }

    void updateNode(const Key& key, const Value& value)
    {
        if (Node* node = find(key))
            node->value = value;
    }

    void linkChild(const Key& parentKey, const Key& childKey)
    {
        Node* parent = find(parentKey);
        if (!parent)
            throw std::invalid_argument("tools::Tree:  node not found");
        Node* child = find(childKey);
        if (!child)
            throw std::invalid_argument("tools::Tree:  child node not found");
        for (const Link& link : child->containers)
            if (link.first == parent)
                return;
        attach(parent, child, true);
    }

    std::size_t size() const { return m_nodes.size(); }

private:
    struct Node;
    // A children list that holds a node, and the node's place in it.
    typedef std::pair<Node*, typename std::list<Node*>::iterator> Link;

    // The lists that hold a node: nearly always one, kept in the node (no
    // allocation of its own); all of them in `more` once there are two.
    class Containers {
      public:
        const Link* begin() const { return m_more.empty() ? &m_one : m_more.data(); }
        const Link* end() const { return m_more.empty() ? &m_one + m_count : m_more.data() + m_more.size(); }
        void push_back(const Link& link)
        {
            if (m_more.empty() && m_count == 0) {
                m_one = link;
                m_count = 1;
                return;
            }
            if (m_more.empty())
                m_more.push_back(m_one);
            m_more.push_back(link);
        }

      private:
        Link m_one;
        std::size_t m_count = 0; // of m_one, while `more` is empty
        std::vector<Link> m_more;
    };

    struct Node {
        explicit Node(const Value& v) : key(nullptr), value(v), parent(nullptr) {}
        const Key* key; // the map's own
        Value value;
        Node* parent;
        std::list<Node*> children;
        Containers containers;
    };

    Node* find(const Key& key) const
    {
        const auto it = m_nodes.find(key);
        return it == m_nodes.end() ? nullptr : const_cast<Node*>(&it->second);
    }

    void attach(Node* parent, Node* child, bool front)
    {
        const auto place = front ? parent->children.insert(parent->children.begin(), child)
                                 : parent->children.insert(parent->children.end(), child);
        child->containers.push_back(Link(parent, place));
    }

    std::unordered_map<Key, Node> m_nodes;
};

} // namespace tools
} // namespace qx
