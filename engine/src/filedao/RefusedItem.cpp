/*
 * Passes its constructor arguments on to BadFolder unchanged, in the same order, and adds no state
 * of its own.
 */
#include "filedao/RefusedItem.h"

namespace qx {
namespace filedao {

RefusedItem::RefusedItem(const std::wstring& name, IFileDao& dao, const std::string& id,
                         const path& shownPath, const std::string& reason, int errorCode)
    : BadFolder(name, dao, id, shownPath, reason, errorCode)
{
}

RefusedItem::~RefusedItem() = default;

} // namespace filedao
} // namespace qx
