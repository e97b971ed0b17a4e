#pragma once
// The merge of a backup run taken one triple at a time: the three DAOs
// (snapshot, device, computer) are walked together, and next() hands out
// the items of the smallest location still to come, one triple, as soon as
// the walks reach it. The triples, and their order, are those of
// BasicMergeAlgorithm's list; but nothing of an entry is kept once it is
// handed out, so a run that decides each entry at once holds only what it
// decided to keep (a large tree is never held whole).
//
// Progress: the caller's progress is called once before each item is taken
// from a walk, and may end the walk by throwing (the exception leaves
// next()). threePassCalls() answers, once next() said false, how often
// BasicMergeAlgorithm::merge would have called its progress over the same
// items (it calls it once per pass of each of its walks, and its walks pass
// over entries as well as items); never less than progressCalls(), so a
// caller can top its count up to the same figure.
//
// Mirror read ahead (readMirrorAhead): the snapshot's walk runs on a thread
// of its own, up to kAhead items ahead of the merge, while the caller's
// thread walks the computer's; the items, their order and the progress
// calls are the same, and an error of that walk comes out of next() where
// the walk met it. Only for a snapshot DAO whose operations may come from
// two threads (each takes its DAO's lock): the file DAOs of a local backup.
// An item is handed over once the walk stepped past it (its children
// queued), so the reading thread no longer touches it. The destructor stops
// that thread and waits for it (at most the listing in progress).
//
// Listings compared (compareListings): where the computer's walk and the
// mirror's stand on the same plain folder, both local file DAOs (the
// device's walk over), the two folders' listings are read without their
// items, and a pair of plain files of one id that the mirror's copy is the
// same version of by isSameAge's first two rules (the same size,
// modification times at most 2 whole seconds apart) gets no item at all:
// next() hands it out as an UnchangedPair, in its place among the items.
// Everything else of the two folders is made into items as their reading
// would make them and walked as usual (a pair the digests would decide
// included). The progress calls, and the counts of threePassCalls, are
// those of the items the pair would have been. A folder that cannot be
// compared so (cached children, a failed listing) is read as usual. Where
// the machine has a second processor, the mirror's folder is listed on a
// thread of the walk's own while the caller's thread lists the computer's
// and asks of its plain entries what the pairing asks of them (the two
// DAOs each under their own lock; the mirror's store, a catalogue
// too, is used by that thread alone meanwhile); what is handed out, its
// order and the progress calls are the same, and a progress that throws
// leaves next() once that listing is over. Once a folder is stepped past so,
// the mirror's listing of the folder the walks stand on next starts at once
// when next() will compare that one by listings too: the pairs handed out
// before it read no store. Anything else next() does waits for that listing
// first; the destructor too.
//
// A DAO must walk in increasing location order, each location once. Used
// by one thread (the run's worker).

#include "dao/DaoIterator.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "engine/SyncItem.h"
#include "filedao/AbstractFileDao.h"
#include "filedao/AbstractFileDaoIterator.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>


namespace qx {
namespace engine {

class MergeWalk {
  public:
    typedef std::function<void()> Progress;

    static const std::size_t kAhead = 4096;

    MergeWalk(const DaoTriple& daos, bool readMirrorAhead = false);
    ~MergeWalk();
    MergeWalk(const MergeWalk&) = delete;
    MergeWalk& operator=(const MergeWalk&) = delete;

    // A pair of files found unchanged from the listings: the computer's id
    // and path (its item's URI) and size.
    struct UnchangedPair {
        std::string id;
        std::string uri;
        std::uint64_t size = 0;
    };

    // Off by default; for a caller that leaves every pair of the same age
    // unchanged and keeps nothing cached of it. Set before the first next().
    void compareListings(bool on) { m_compareListings = on; }

    // The next triple (empty slots where a side has no item there); false,
    // and the triple emptied, once every walk is done. With listings
    // compared, an empty triple with true: the pair is in *unchanged.
    bool next(ItemTriple& triple, const Progress& progress, UnchangedPair* unchanged = nullptr);

    std::uint32_t progressCalls() const { return m_progressCalls; }
    std::uint32_t threePassCalls() const;

  private:
    class Reader;
    class Lister;

    // One DAO's walk and the item it stands on (empty at its end); walked
    // here, or by a Reader.
    struct Side {
        std::shared_ptr<qx::dao::IDao> dao;
        std::shared_ptr<qx::dao::DaoIterator> it;
        std::shared_ptr<qx::dao::DaoIterator> end;
        std::unique_ptr<Reader> reader;
        std::shared_ptr<qx::dao::IBusinessObject> current;
    };

    // What one walk of the three-pass merge costs: merged into a list E of
    // entries, a walk of items I calls progress once per item, once per
    // entry or new entry it passes over before its last item (those in E or
    // in I but not both, and below the last item; a new entry only when it
    // is below E's last too), and once more when items remain after E's last.
    struct Pass {
        std::uint32_t items = 0;
        std::uint32_t entriesOnly = 0;
        std::uint32_t itemsOnly = 0;
        std::uint32_t entriesOnlyBeforeLastItem = 0;
        std::uint32_t itemsOnlyBeforeLastItem = 0;
        std::uint32_t itemsOnlyBeforeLastEntry = 0;
        std::uint64_t lastItem = 0; // positions from 1; 0: none yet
        std::uint64_t lastEntry = 0;

        void step(bool inEntries, bool inItems, std::uint64_t position);
        std::uint32_t calls() const;
    };

    void start();
    // Takes the side's item: progress, then one step of its walk.
    void take(Side& side, const Progress& progress);
    // The two walks standing on one folder, and its two listings.
    struct ListedFolders {
        std::shared_ptr<qx::filedao::AbstractFileDaoIterator> hostWalk, snapshotWalk;
        std::shared_ptr<qx::filedao::Folder> hostFolder, snapshotFolder;
        std::vector<qx::filedao::AbstractFileDao::ListedChild> mirror, computer;
        std::vector<std::size_t> mirrorOrder, computerOrder; // their plain entries in id order
        // By computer entry, where asked ahead: whether it is a plain file
        // its walk would visit (empty: asked as the pairing goes).
        std::vector<char> computerReady;
    };
    // Whether the folder both walks stand on may be compared by listings.
    bool comparable(ListedFolders& folders) const;
    // Steps both walks past the folder over the items of what its listings
    // do not show unchanged, and queues the pairs found unchanged.
    void stepPastByListings(ListedFolders& folders);
    // The rest of next() for a folder compared by listings, the mirror's
    // listed by the Lister.
    void nextByListingsApart(ItemTriple& triple, const Progress& progress, ListedFolders& folders);
    void standOnNext(Side& side);

    // Whether two listings run at once (see above).
    bool listsApart();

    // Starts the mirror's listing of the folder the walks stand on next,
    // where next() will compare it by listings; settleAhead waits for such
    // a listing and drops it.
    void listAhead();
    void settleAhead();
    // The item of the smallest location the walks stand on; empty at their end.
    std::shared_ptr<qx::dao::IBusinessObject> smallestStandingOn() const;

    bool m_compareListings = false;
    // A folder whose mirror listing was started ahead; before m_lister,
    // which its listing writes into while it runs.
    std::unique_ptr<ListedFolders> m_ahead;
    std::unique_ptr<Lister> m_lister;
    bool m_listsApart = false;
    bool m_listsApartKnown = false;
    const qx::filedao::AbstractFileDao* m_hostFiles = nullptr;
    const qx::filedao::AbstractFileDao* m_snapshotFiles = nullptr;
    // The pairs found unchanged, a queue per folder compared, the deepest last.
    std::vector<std::deque<UnchangedPair>> m_unchanged;

    Side m_snapshot, m_device, m_host;
    bool m_readMirrorAhead;
    bool m_started = false;
    std::uint64_t m_position = 0;
    std::uint32_t m_progressCalls = 0;
    std::uint32_t m_snapshotItems = 0;
    Pass m_devicePass, m_hostPass;
};

} // namespace engine
} // namespace qx
