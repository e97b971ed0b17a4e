#pragma once
// Several engines run as one: execute runs each in order on the calling
// thread (an exception from one leaves execute and the later ones do not
// run); stop stops each; a stop is requested when one engine says so.
// Add the engines before the composite is queued; stop and isStopRequested
// may then come from any thread.

#include "engine/IEngine.h"

#include <boost/thread/mutex.hpp>
#include <memory>
#include <vector>

namespace qx {
namespace engine {

class CompositeSyncEngine : public IEngine {
  public:
    CompositeSyncEngine();
    ~CompositeSyncEngine() override;

    void execute() override;
    void stop() override;
    bool isStopRequested() const override;
    virtual void add(std::shared_ptr<IEngine> engine);

  private:
    std::vector<std::shared_ptr<IEngine>> engines() const;

    mutable boost::mutex m_mutex;
    std::vector<std::shared_ptr<IEngine>> m_engines;
};

} // namespace engine
} // namespace qx
