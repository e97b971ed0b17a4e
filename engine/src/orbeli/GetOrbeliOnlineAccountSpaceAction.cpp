/*
 * Asks the storage service for an account's space numbers and passes them on as an event or as a
 * return value. The constructor builds the storage client once. Both ways of asking first test
 * that client, then send a fresh request through it, so nothing is cached between calls. Failures
 * of the client or a request end in the log, which is why an empty client is a normal state here
 * and must be tested before use.
 */
#include "orbeli/GetOrbeliOnlineAccountSpaceAction.h"

#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "online/GetOnlineAccountSpaceEvent.h"
#include "orbeli/BrivekRawDriver.h"
#include "orbeli/OrbeliAccount.h"
#include "orbeli/OrbeliUtils.h"
#include "tools/Strings.h"

#include <stdexcept>

namespace qx {
namespace orbeli {

GetOrbeliOnlineAccountSpaceAction::GetOrbeliOnlineAccountSpaceAction(std::shared_ptr<OrbeliAccount> account,
                                                                     std::shared_ptr<events::EventQueue> eventQueue)
    : eventQueue_(std::move(eventQueue)), account_(std::move(account))
{
    // The members are tested, since the parameters were moved from above and are empty by now.
    // This check stands outside the try, so a null argument does reach the caller as an exception.
    if (!account_ || !eventQueue_)
        throw std::invalid_argument("GetOrbeliOnlineAccountSpaceAction needs an account client and an event queue");
    dbg::Log log("GetOrbeliOnlineAccountSpaceAction");
    try {
        // getStorageId gives a copy, so a login made after this line does not change the id this
        // client was built with.
        storage_ = std::make_shared<BrivekRawDriver>(account_->getStorageId(), OrbeliUtils::storagePK(),
                                                     OrbeliUtils::getStorageServiceURL(),
                                                     OrbeliUtils::getSoapEndPoint(), OrbeliUtils::getUserAgent());
    } catch (const std::exception& e) {
        // The space is a courtesy: an action that cannot ask reports nothing.
        log << "no storage client: " << e.what();
    }
}

GetOrbeliOnlineAccountSpaceAction::~GetOrbeliOnlineAccountSpaceAction() = default;

void GetOrbeliOnlineAccountSpaceAction::execute()
{
    dbg::Log log("GetOrbeliOnlineAccountSpaceAction::execute");
    if (!storage_)
        return;
    try {
        const std::pair<std::int64_t, std::int64_t> space = storage_->getContainerInfo();
        eventQueue_->push(std::make_shared<online::GetOnlineAccountSpaceEvent>(std::to_wstring(space.first),
                                                                               std::to_wstring(space.second)));
    } catch (const std::exception& e) {
        log << "no space: " << e.what();
    }
}

std::pair<std::uint64_t, std::uint64_t> GetOrbeliOnlineAccountSpaceAction::getOnlineAccountSpace()
{
    dbg::Log log("GetOrbeliOnlineAccountSpaceAction::getOnlineAccountSpace");
    if (!storage_)
        return {0, 0};
    try {
        const std::pair<std::int64_t, std::int64_t> space = storage_->getContainerInfo();
        return {static_cast<std::uint64_t>(space.first), static_cast<std::uint64_t>(space.second)};
    } catch (const std::exception& e) {
        log << "no space: " << e.what();
        return {0, 0};
    }
}

void GetOrbeliOnlineAccountSpaceAction::stop() {}

} // namespace orbeli
} // namespace qx
