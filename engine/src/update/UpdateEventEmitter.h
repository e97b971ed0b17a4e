#pragma once
// Turns the failures of the update check's HTTP client into check errors
// (code "1") on the check's event queue:
//   http_connection_error   "Can't connect to update server"
//   http_download_error     "Can't retrieve server data" (an oversized
//                           answer too)
//   http_download_stopped   "Connection aborted"
// Begin, progress and end say nothing to the check.
//
// Threads: notify runs on the thread of the client's download.

#include "events/EventQueue.h"
#include "events/IObserver.h"
#include "update/HttpEvent.h"

#include <memory>

namespace qx {
namespace update {

class UpdateEventEmitter : public qx::events::IObserver<HttpEvent> {
  public:
    explicit UpdateEventEmitter(std::shared_ptr<qx::events::EventQueue> queue);
    ~UpdateEventEmitter() override;

    void notify(std::shared_ptr<HttpEvent> event) override;

  private:
    std::shared_ptr<qx::events::EventQueue> queue_;
};

} // namespace update
} // namespace qx
