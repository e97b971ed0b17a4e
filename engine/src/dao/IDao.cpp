#include "dao/IDao.h"

namespace qx {
namespace dao {

IDao::item IDao::findItem(const std::string& id) const
{
    if (const item cached = getItem(id))
        return cached;
    // "/A/B/C/": the root, then "/A/", then "/A/B/" are read; a folder on
    // the way that is not there ends the search.
    loadChildren(std::string());
    for (std::string::size_type at = id.find('/', 1); at != std::string::npos && at + 1 < id.size();
         at = id.find('/', at + 1)) {
        const std::string folder = id.substr(0, at + 1);
        if (!getItem(folder))
            return item();
        loadChildren(folder);
    }
    return getItem(id);
}

} // namespace dao
} // namespace qx
