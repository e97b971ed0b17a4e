#pragma once
// A DAO that walks a fixed list of ids (given in location order) for tests
// of the merge and of the engine, with a hook called before the walk hands
// out each item; and an action for each entry of such DAOs that reports
// "BACKEDUP" under its id, or fails as the test tells it.

#include "dao/IDaoIterator.h"
#include "engine/AbstractSyncAction.h"
#include "engine/ISyncActionFactory.h"
#include "support/StubFileDao.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace qxtest {

class ListItem : public qx::dao::IBusinessObject {
  public:
    explicit ListItem(std::string id) : m_id(std::move(id)) {}
    bool operator==(const IBusinessObject& other) const override { return m_id == other.getId(); }
    const std::string& getId() const override { return m_id; }
    std::string getUri() const override { return m_id; }
    bool isSameLocation(std::shared_ptr<IBusinessObject> other) const override { return m_id == other->getId(); }
    bool isAfterLocation(std::shared_ptr<IBusinessObject> other) const override { return m_id > other->getId(); }
    bool isSameAge(std::shared_ptr<IBusinessObject>) const override { return true; }
    bool isOlder(std::shared_ptr<IBusinessObject>) const override { return false; }

  private:
    std::string m_id;
};

class ListDao : public qx::test::StubFileDao {
  public:
    ListDao(const std::wstring& name, const std::vector<std::string>& ids) : StubFileDao(name)
    {
        for (const std::string& id : ids)
            m_items.push_back(std::make_shared<ListItem>(id));
    }

    qx::dao::DaoIterator begin() const override
    {
        return qx::dao::DaoIterator(std::make_shared<Walk>(this, 0));
    }
    qx::dao::DaoIterator end() const override
    {
        return qx::dao::DaoIterator(std::make_shared<Walk>(this, m_items.size()));
    }
    std::string getFullId(const std::string& id) const override
    {
        return qx::tools::narrow(getRootId().getId()) + ":" + id;
    }

    // Called with the index of each item the walk reaches.
    std::function<void(std::size_t)> onItem;

  private:
    class Walk : public qx::dao::IDaoIterator {
      public:
        Walk(const ListDao* dao, std::size_t at) : m_dao(dao), m_at(at) { reach(); }
        std::shared_ptr<qx::dao::IBusinessObject> operator*() const override
        {
            return m_at < m_dao->m_items.size() ? m_dao->m_items[m_at] : nullptr;
        }
        IDaoIterator& operator++() override
        {
            ++m_at;
            reach();
            return *this;
        }
        bool operator==(const IDaoIterator& other) const override { return **this == *other; }

      private:
        void reach()
        {
            if (m_at < m_dao->m_items.size() && m_dao->onItem)
                m_dao->onItem(m_at);
        }
        const ListDao* m_dao;
        std::size_t m_at;
    };

    std::vector<std::shared_ptr<qx::dao::IBusinessObject>> m_items;
};

// Reports "BACKEDUP" under the first non-empty slot's id, after `before`
// ran; a code in `failures` for that id makes it throw a FileException.
class ListAction : public qx::engine::AbstractSyncAction {
  public:
    using AbstractSyncAction::AbstractSyncAction;
    void execute() override
    {
        const auto item = items.host ? items.host : items.snapshot ? items.snapshot : items.device;
        if (before)
            before(item->getId());
        const auto failure = failures.find(item->getId());
        if (failure != failures.end())
            throw qx::tools::FileException("failed on purpose", L"", L"", failure->second);
        fireEvent(item->getId(), qx::engine::AbstractSyncItemEvent::BACKEDUP, item->getUri());
    }
    std::function<void(const std::string&)> before;
    std::map<std::string, int> failures;
};

class ListActionFactory : public qx::engine::ISyncActionFactory {
  public:
    explicit ListActionFactory(std::shared_ptr<qx::engine::ISyncEventFactory> events) : m_events(std::move(events)) {}
    std::shared_ptr<qx::actions::IAction> createAction(const qx::engine::ItemTriple& items,
                                                       std::shared_ptr<qx::events::EventQueue> queue,
                                                       const qx::engine::DaoTriple& daos) const override
    {
        const auto item = items.host ? items.host : items.snapshot ? items.snapshot : items.device;
        if (onCreate)
            onCreate(item->getId());
        if (none.count(item->getId()))
            return nullptr;
        auto action = std::make_shared<ListAction>(queue, m_events, items, daos, false, 0);
        action->before = before;
        action->failures = failures;
        return action;
    }
    std::function<void(const std::string&)> onCreate;
    std::function<void(const std::string&)> before;
    std::map<std::string, int> failures;
    std::set<std::string> none;

  private:
    std::shared_ptr<qx::engine::ISyncEventFactory> m_events;
};

} // namespace qxtest
