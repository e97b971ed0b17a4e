/*
 * Brings an item that exists only on the computer to the mirror and the device, unless a filter of
 * the host's rule turns it away. The host DAO describes the item as XML, the description becomes a
 * property map, and the filters judge that map. Copying starts only after they have all agreed, so
 * a filtered item reaches neither side.
 */
#include "sync/SyncAction100.h"

#include "dao/Conveyor.h"
#include "options/IFilter.h"
#include "options/SyncRule.h"
#include "tools/TiXmlTools.h"

#include <stdexcept>
#include <tinyxml.h>

namespace qx {
namespace sync {

using qx::engine::AbstractSyncItemEvent;

SyncAction100::SyncAction100(std::shared_ptr<qx::events::EventQueue> queue, std::shared_ptr<qx::engine::ISyncEventFactory> factory,
                             const qx::engine::ItemTriple& entry, const qx::engine::DaoTriple& triple, bool verify,
                             std::int32_t retries)
    : AbstractSyncAction(std::move(queue), std::move(factory), entry, triple, verify, retries)
{
    if (!items.host)
        throw std::invalid_argument("SyncItem host must not be null");
    if (items.snapshot)
        throw std::invalid_argument("SyncItem snapshot must be null");
    if (items.device)
        throw std::invalid_argument("SyncItem device must be null");
}

SyncAction100::~SyncAction100() = default;

void SyncAction100::execute()
{
    const std::string id = daos.host->getFullId(items.host->getId());
    const std::string uri = items.host->getUri();
    TiXmlElement description("");
    daos.host->save(items.host->getId(), description);
    const qx::options::FilterProperties properties = qx::tools::TiXmlTools::getStringMapFromXML(&description);
    // Without a rule, or with a rule that has no filters, the item passes. Otherwise every filter
    // must match: if the second of three does not, FILTERED is fired once, the third is not asked
    // and no BACKINGUP appears.
    if (const std::shared_ptr<const qx::options::SyncRule> rule = daos.host->getSyncRule())
        for (const std::shared_ptr<qx::options::IFilter>& filter : rule->getFilters())
            if (!filter->matches(properties)) {
                fireEvent(id, AbstractSyncItemEvent::FILTERED, uri);
                return;
            }
    fireEvent(id, AbstractSyncItemEvent::BACKINGUP, uri);
    daos.snapshot->createItem(items.host, std::make_shared<qx::dao::Conveyor>(daos.host->getOperator(),
                                                                              daos.snapshot->getOperator(), false));
    daos.device->createItem(items.host, std::make_shared<qx::dao::Conveyor>(daos.host->getOperator(),
                                                                            daos.device->getOperator(), false));
    fireEvent(id, AbstractSyncItemEvent::BACKEDUP, uri);
}

} // namespace sync
} // namespace qx
