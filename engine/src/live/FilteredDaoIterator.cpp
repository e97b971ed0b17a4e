#include "live/FilteredDaoIterator.h"

#include "dao/IStateAware.h"
#include "filedao/AbstractFileDao.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/FileDaoTools.h"
#include "filedao/IFileOperator.h"
#include "tools/FileSystemTools.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace qx {
namespace live {

namespace fs = boost::filesystem;

namespace {

// The text without the "/" at its end ("/" stays).
std::wstring trimmed(std::wstring text)
{
    while (text.size() > 1 && text.back() == L'/')
        text.pop_back();
    return text;
}

// Whether `inner` is `outer` or lies below it, by whole components.
bool isAtOrBelow(const std::wstring& outer, const std::wstring& inner)
{
    if (outer.empty() || inner.compare(0, outer.size(), outer) != 0)
        return false;
    return inner.size() == outer.size() || outer.back() == L'/' || inner[outer.size()] == L'/';
}

std::wstring parentText(const std::wstring& text)
{
    const std::wstring::size_type at = text.rfind(L'/');
    if (at == std::wstring::npos)
        return std::wstring();
    return at == 0 ? L"/" : text.substr(0, at);
}

// A wide path as the system names it; false when it has no such name.
bool systemPath(const std::wstring& text, fs::path& out)
{
    try {
        out = fs::path(qx::tools::narrowPath(text));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

FilteredDaoIterator::FilteredDaoIterator(std::shared_ptr<qx::dao::IDaoIterator> inner,
                                         std::shared_ptr<Scope> scope,
                                         std::shared_ptr<qx::filedao::IFileDao> dao)
    : m_inner(std::move(inner)),
      m_prunable(dynamic_cast<qx::filedao::AbstractFileDaoIterator*>(m_inner.get())),
      m_scope(std::move(scope)),
      m_dao(std::move(dao)),
      m_rootPath(qx::tools::widen(m_dao->getRootPath().string()))
{
    if (!m_inner)
        throw std::invalid_argument("FilteredDaoIterator needs the walk of its DAO");
    settle();
}

FilteredDaoIterator::~FilteredDaoIterator() = default;

FilteredDaoIterator::item FilteredDaoIterator::operator*() const
{
    const item current = **m_inner;
    if (current)
        refresh(current, !m_scope->recursive && placeOf(*current) == Place::kInside);
    return current;
}

qx::dao::IDaoIterator& FilteredDaoIterator::operator++()
{
    if (!**m_inner)
        return *this;
    ++*m_inner;
    settle();
    return *this;
}

bool FilteredDaoIterator::operator==(const IDaoIterator& other) const
{
    return *m_inner == other;
}

void FilteredDaoIterator::settle()
{
    for (;;) {
        const item raw = **m_inner;
        if (!raw)
            return;
        const Place place = placeOf(*raw);
        if (place == Place::kOutside && m_prunable) {
            // Nothing below an item beside the folder's line can belong to
            // the folder: step over the whole subtree without reading it.
            m_prunable->popback();
            continue;
        }
        const item current = **this; // refreshed, so the walk goes on from the store's state
        if (place != Place::kAncestor && isTargeted(current))
            return;
        ++*m_inner;
    }
}

std::wstring FilteredDaoIterator::computerPath(const qx::dao::IBusinessObject& current) const
{
    return trimmed(qx::tools::PathTools::subPath(qx::tools::widen(current.getUri()), m_rootPath, 0));
}

FilteredDaoIterator::Place FilteredDaoIterator::placeOf(const qx::dao::IBusinessObject& current) const
{
    const std::wstring p = computerPath(current);
    const std::wstring& folder = m_scope->folder;
    if (isAtOrBelow(folder, p))
        return Place::kInside;
    if (isAtOrBelow(p, folder))
        return Place::kAncestor;
    return Place::kOutside;
}

void FilteredDaoIterator::refresh(const item& current, bool recordNew) const
{
    if (auto* stateAware = dynamic_cast<qx::dao::IStateAware*>(current.get()))
        stateAware->forceDirty();
    auto* fileDao = dynamic_cast<qx::filedao::AbstractFileDao*>(m_dao.get());
    if (!fileDao)
        return;
    std::lock_guard<std::recursive_mutex> lock(fileDao->getMutex());
    const std::string id = current->getId();
    std::list<item> before;
    if (recordNew)
        before = fileDao->getChildren(id);

    // Reading a folder again adds what appeared but keeps what went away:
    // drop the children the store no longer has, or the run would take a
    // removed file for one still there.
    const std::list<std::string> unanswered = fileDao->getBORepository().updateChildrenListingUnanswered(id);
    if (!unanswered.empty()) {
        const std::shared_ptr<qx::filedao::IFileOperator> op = fileDao->getFileOperator();
        for (const std::string& childId : unanswered) {
            const item child = fileDao->getItem(childId);
            if (!child)
                continue;
            const fs::path& childPath = qx::filedao::daotools::fullPathOf(*child);
            if (!childPath.empty() && op && !op->find(childPath))
                fileDao->removeBo(child);
        }
    }

    if (!recordNew)
        return;
    for (const item& child : fileDao->getChildren(id))
        if (std::find(before.begin(), before.end(), child) == before.end())
            m_scope->newItems.push_back(child);
}

bool FilteredDaoIterator::isTargeted(const item& current) const
{
    if (!current)
        return true;
    const std::wstring p = computerPath(*current);
    const std::wstring& folder = m_scope->folder;
    if (m_scope->recursive)
        return qx::tools::FileSystemTools::isBeneath(folder, p);

    for (const item& found : m_scope->newItems) {
        const std::wstring n = computerPath(*found);
        if (p == n || qx::tools::FileSystemTools::isBeneath(n, p))
            return true;
    }
    // The same entry on disk as the folder, or its child; by text when one
    // side is gone (a copy in the backup whose original was removed).
    fs::path itemPath, folderPath;
    if (systemPath(p, itemPath) && systemPath(folder, folderPath)) {
        boost::system::error_code ec;
        if (fs::equivalent(itemPath, folderPath, ec) && !ec)
            return true;
        if (!ec) {
            const bool parentSame = fs::equivalent(itemPath.parent_path(), folderPath, ec);
            if (!ec)
                return parentSame;
        }
    }
    return p == folder || parentText(p) == folder;
}

} // namespace live
} // namespace qx
