/*
 * Limits a wrapped DAO to one folder by putting a filtering iterator around its begin() and end().
 * Both are given the same Scope object, so new items recorded by one walk are seen by the others
 * and by getNewItems().
 */
#include "live/FilteredDao.h"

#include "dao/DaoIterator.h"
#include "tools/Strings.h"

namespace qx {
namespace live {

FilteredDao::FilteredDao(std::shared_ptr<qx::filedao::IFileDao> dao, const boost::filesystem::path& folder,
                         bool recursive)
    : AbstractFileDaoDecorator(std::move(dao)), m_scope(std::make_shared<FilteredDaoIterator::Scope>())
{
    std::wstring text = qx::tools::widen(folder.string());
    // "/data/docs//" becomes "/data/docs", while a lone "/" stays because one character is always
    // kept.
    while (text.size() > 1 && text.back() == L'/')
        text.pop_back();
    m_scope->folder = text;
    m_scope->recursive = recursive;
}

FilteredDao::~FilteredDao() = default;

qx::dao::DaoIterator FilteredDao::begin() const
{
    return qx::dao::DaoIterator(
        std::make_shared<FilteredDaoIterator>(getFileDao()->begin().get(), m_scope, getFileDao()));
}

qx::dao::DaoIterator FilteredDao::end() const
{
    return qx::dao::DaoIterator(
        std::make_shared<FilteredDaoIterator>(getFileDao()->end().get(), m_scope, getFileDao()));
}

std::list<FilteredDao::item> FilteredDao::getNewItems() const
{
    return m_scope->newItems;
}

} // namespace live
} // namespace qx
