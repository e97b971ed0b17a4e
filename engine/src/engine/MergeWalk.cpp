// unity-build: off
#include "engine/MergeWalk.h"

#include <algorithm>
#include <initializer_list>

namespace qx {
namespace engine {

MergeWalk::MergeWalk(const DaoTriple& daos)
{
    m_snapshot.dao = daos.snapshot;
    m_device.dao = daos.device;
    m_host.dao = daos.host;
}

MergeWalk::~MergeWalk() = default;

void MergeWalk::start()
{
    m_started = true;
    for (Side* side : {&m_snapshot, &m_device, &m_host}) {
        if (!side->dao)
            continue;
        side->it = std::make_shared<qx::dao::DaoIterator>(side->dao->begin());
        side->end = std::make_shared<qx::dao::DaoIterator>(side->dao->end());
        if (*side->it != *side->end)
            side->current = **side->it;
    }
}

void MergeWalk::take(Side& side, const Progress& progress)
{
    ++m_progressCalls;
    progress();
    ++*side.it;
    side.current = *side.it != *side.end ? **side.it : nullptr;
}

bool MergeWalk::next(ItemTriple& triple, const Progress& progress)
{
    if (!m_started)
        start();
    triple = ItemTriple(nullptr);
    // The smallest location the walks stand on, and whose items lie there.
    std::shared_ptr<qx::dao::IBusinessObject> at;
    for (const Side* side : {&m_snapshot, &m_device, &m_host})
        if (side->current && (!at || at->isAfterLocation(side->current)))
            at = side->current;
    if (!at)
        return false;
    const auto lies = [&at](const Side& side) { return side.current && at->isSameLocation(side.current); };
    const bool inSnapshot = lies(m_snapshot), inDevice = lies(m_device), inHost = lies(m_host);
    ++m_position;
    if (inSnapshot) {
        triple.snapshot = m_snapshot.current;
        ++m_snapshotItems;
        take(m_snapshot, progress);
    }
    if (inDevice) {
        triple.device = m_device.current;
        take(m_device, progress);
    }
    if (inHost) {
        triple.host = m_host.current;
        take(m_host, progress);
    }
    m_devicePass.step(inSnapshot, inDevice, m_position);
    m_hostPass.step(inSnapshot || inDevice, inHost, m_position);
    return true;
}

std::uint32_t MergeWalk::threePassCalls() const
{
    return m_snapshotItems + (m_device.dao ? m_devicePass.calls() : 0) + (m_host.dao ? m_hostPass.calls() : 0);
}

void MergeWalk::Pass::step(bool inEntries, bool inItems, std::uint64_t position)
{
    if (inItems) {
        ++items;
        entriesOnlyBeforeLastItem = entriesOnly;
        itemsOnlyBeforeLastItem = itemsOnly;
        lastItem = position;
    }
    if (inEntries) {
        itemsOnlyBeforeLastEntry = itemsOnly;
        lastEntry = position;
    }
    if (inEntries && !inItems)
        ++entriesOnly;
    if (inItems && !inEntries)
        ++itemsOnly;
}

std::uint32_t MergeWalk::Pass::calls() const
{
    if (items == 0)
        return 0;
    const bool remainAfterEntries = lastEntry == 0 || lastItem > lastEntry;
    return items + entriesOnlyBeforeLastItem + std::min(itemsOnlyBeforeLastItem, itemsOnlyBeforeLastEntry) +
           (remainAfterEntries ? 1 : 0);
}

} // namespace engine
} // namespace qx
