#pragma once
// The merge of a backup run: the items of the snapshot, the device and the
// computer (each DAO walked once, in location order) joined into one list of
// triples in location order, the items of one id in one triple.
//
// merge(progress): the snapshot's items first, one triple each; then the
// device's and the computer's items are merged in, each walk against the
// list made so far (mergeWith). progress is called once at the start of
// every pass of those walks, so a caller can count and can end the merge by
// throwing from it (the exception leaves merge; entries is then partial).
//
// mergeWith keeps a position in the list and one in the DAO's walk:
// - same location: the item goes into the entry's slot, both advance;
// - the entry lies after the item: a new entry for the item goes before the
//   entry, the position rests on the new entry, the walk advances;
// - the item lies after the entry: the position advances.
// Past the last entry the remaining items are appended, one pass each. Each
// walk builds a new vector rather than inserting into the old one, so a
// merge takes time linear in the number of items (insertions into a vector
// would make it quadratic for a new backup).
//
// A DAO must walk in increasing location order (byte order of the ids).
// Used by the run's worker only.

#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "dbg/Log.h"
#include "engine/SyncItem.h"

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qx {
namespace engine {

template <class T, class Dao> class BasicMergeAlgorithm {
  public:
    typedef std::shared_ptr<T> value_type;
    typedef SyncItem<T> Entry;
    typedef void (Entry::*Setter)(const value_type&);
    typedef std::function<void()> Progress;

    BasicMergeAlgorithm(const SyncItem<Dao>& daos, const value_type& nullValue) : nullValue(nullValue), daos(daos)
    {
    }

    void merge(const Progress& progress)
    {
        entries.clear();
        fillWithSnapshot(progress);
        mergeWithDevice(progress);
        mergeWithHost(progress);
    }

    void fillWithSnapshot(const Progress& progress)
    {
        qx::dbg::Log log("fillWithSnapshot");
        if (!daos.snapshot)
            return;
        for (qx::dao::DaoIterator it = daos.snapshot->begin(); it != daos.snapshot->end(); ++it) {
            progress();
            Entry entry(nullValue);
            entry.snapshot = *it;
            entries.push_back(std::move(entry));
        }
    }

    void mergeWithDevice(const Progress& progress)
    {
        qx::dbg::Log log("mergeWithDevice");
        mergeWith(daos.device, &Entry::setDevice, progress);
    }

    void mergeWithHost(const Progress& progress)
    {
        qx::dbg::Log log("mergeWithHost");
        mergeWith(daos.host, &Entry::setHost, progress);
    }

    void mergeWith(const std::shared_ptr<Dao>& dao, Setter setter, const Progress& progress)
    {
        if (!dao)
            return;
        std::vector<Entry> merged;
        merged.reserve(entries.size());
        // The entry position: the front of `inserted` when it holds entries
        // made before the position's original entry, else entries[next].
        std::deque<Entry> inserted;
        std::size_t next = 0;
        // The old list is dropped at the end, so its entries move rather
        // than copy: a copy costs three reference-count updates per entry.
        const auto advance = [&] {
            if (!inserted.empty()) {
                merged.push_back(std::move(inserted.front()));
                inserted.pop_front();
            } else {
                merged.push_back(std::move(entries[next++]));
            }
        };
        qx::dao::DaoIterator it = dao->begin();
        while (it != dao->end()) {
            progress();
            if (inserted.empty() && next >= entries.size())
                break;
            Entry& entry = inserted.empty() ? entries[next] : inserted.front();
            const value_type current = *it;
            const value_type& reference = getNonNullValue(entry);
            if (qx::dao::isSameLocation(reference, current)) {
                (entry.*setter)(current);
                advance();
                ++it;
            } else if (qx::dao::isAfterLocation(reference, current)) {
                Entry made(nullValue);
                (made.*setter)(current);
                inserted.push_front(std::move(made));
                ++it;
            } else {
                advance();
            }
        }
        while (!inserted.empty() || next < entries.size())
            advance();
        while (it != dao->end()) {
            progress();
            Entry made(nullValue);
            (made.*setter)(*it);
            merged.push_back(std::move(made));
            ++it;
        }
        entries.swap(merged);
    }

    // The entry's location: its snapshot item, else its device item, else
    // its host item.
    const value_type& getNonNullValue(const Entry& entry) const
    {
        if (entry.snapshot != nullValue)
            return entry.snapshot;
        if (entry.device != nullValue)
            return entry.device;
        return entry.host;
    }

    value_type nullValue;
    SyncItem<Dao> daos;
    std::vector<Entry> entries;
};

} // namespace engine
} // namespace qx
