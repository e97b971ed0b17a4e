#include "backup/BackupAction10.h"

#include "dao/Conveyor.h"
#include "dao/ConveyorCheckException.h"
#include "dbg/Log.h"
#include "options/IFilter.h"
#include "options/SyncRule.h"
#include "platform/ErrorCodes.h"
#include "tools/SerializableException.h"
#include "tools/TiXmlTools.h"
#include "tools/TimeTools.h"

#include <stdexcept>
#include <tinyxml.h>

namespace qx {
namespace backup {

using qx::engine::AbstractSyncItemEvent;
using qx::platform::ErrorCodes;

BackupAction10::BackupAction10(std::shared_ptr<qx::events::EventQueue> queue,
                               std::shared_ptr<qx::engine::ISyncEventFactory> factory,
                               const qx::engine::ItemTriple& entry, const qx::engine::DaoTriple& triple, bool verify,
                               std::int32_t retries)
    : AbstractSyncAction(std::move(queue), std::move(factory), entry, triple, verify, retries)
{
    if (!items.host)
        throw std::invalid_argument("SyncItem host must not be null");
    if (items.snapshot)
        throw std::invalid_argument("SyncItem snapshot must be null");
}

BackupAction10::~BackupAction10() = default;

void BackupAction10::execute()
{
    const std::string id = daos.host->getFullId(items.host->getId());
    const std::string uri = items.host->getUri();
    try {
        TiXmlElement description("");
        daos.host->save(items.host->getId(), description);
        const qx::options::FilterProperties properties = qx::tools::TiXmlTools::getStringMapFromXML(&description);
        if (const std::shared_ptr<const qx::options::SyncRule> rule = daos.host->getSyncRule())
            for (const std::shared_ptr<qx::options::IFilter>& filter : rule->getFilters())
                if (!filter->matches(properties)) {
                    fireEvent(id, AbstractSyncItemEvent::FILTERED, uri);
                    return;
                }
        fireEvent(id, AbstractSyncItemEvent::BACKINGUP, uri);
        const auto conveyor =
            std::make_shared<qx::dao::Conveyor>(daos.host->getOperator(), daos.snapshot->getOperator(), fileVerification);
        int failed = 0;
        for (;;) {
            try {
                daos.snapshot->createItem(items.host, conveyor);
                break;
            } catch (const qx::dao::ConveyorCheckException&) {
                pushEvent(id, AbstractSyncItemEvent::ERROR_HASH, uri);
                if (++failed >= fileVerificationRetries)
                    break;
            }
        }
        if (fileVerification && failed > 0 && failed >= fileVerificationRetries)
            pushEvent(id, AbstractSyncItemEvent::ERROR_HASH_EXCEEDED, uri);
        else
            fireEvent(id, AbstractSyncItemEvent::BACKEDUP, uri);
    } catch (const qx::tools::SerializableException& e) {
        qx::dbg::Log log("execute");
        log << e.what();
        if (e.getErrorCode() == ErrorCodes::kInterrupted) {
            pushEvent(id, AbstractSyncItemEvent::INTERRUPTED, uri);
            return;
        }
        // A vanished device fails every item the same way: end the run here.
        if (isDeviceGone())
            throw;
        pushEvent(id, e.getErrorCode() == ErrorCodes::kNoSpace ? AbstractSyncItemEvent::ERROR_DISK_FULL
                                                               : AbstractSyncItemEvent::ERROR,
                  uri);
        qx::tools::sleep(100);
    } catch (const std::exception& e) {
        qx::dbg::Log log("execute");
        log << e.what();
        pushEvent(id, AbstractSyncItemEvent::ERROR, uri);
    }
}

} // namespace backup
} // namespace qx
