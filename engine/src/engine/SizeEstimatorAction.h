#pragma once
// How many files, and how many bytes, a rule would back up: walks a DAO of
// the computer built over the rule (its walk visits exactly what the rule's
// targets include), describes each item, and counts every file (an item
// whose description has a "size") that passes every filter of the DAO's
// rule, adding its size (a size that is not a decimal number counts the
// file without bytes). Reports "size_estimate" 0/0 first, then the running
// totals after each counted file (each replacing the previous one while it
// is the last queued event), and "size_end" last, however the run ends.
// The worker yields after each counted file.
//
// Failures: an item that cannot be described is skipped; an error of a
// filter (a bad size or date value) ends the run: "size_end", then the
// error goes to the worker ("exception").
//
// stop (any thread): under the action's mutex, marks it stopped and stops
// and interrupts the DAO; the walk ends at its next item. The mark is never
// cleared: a stop that comes before the run starts makes it count nothing
// (an action serves one estimate; each run starts at 0). isStopped: the
// mark, under the mutex. The base's stop request is not used.

#include "dao/IDao.h"
#include "engine/AbstractEngine.h"

#include <boost/thread/mutex.hpp>
#include <cstdint>
#include <memory>

namespace qx {
namespace engine {

class SizeEstimatorAction : public AbstractEngine {
  public:
    SizeEstimatorAction(std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IDao> dao);
    ~SizeEstimatorAction() override;

    void execute() override;
    void stop() override;
    virtual bool isStopped() const;

    std::uint64_t getSize() const { return size; }
    std::uint64_t getCount() const { return count; }

  private:
    std::shared_ptr<qx::dao::IDao> dao;
    std::uint64_t size = 0;
    std::uint64_t count = 0;
    mutable boost::mutex mutex;
    bool stopped = false;
};

} // namespace engine
} // namespace qx
