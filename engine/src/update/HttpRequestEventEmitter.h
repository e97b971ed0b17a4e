#pragma once
// Turns the HTTP request's HTTP events into HTTP request events on the
// engine application's event queue:
//   http_connection_error   http_request_download_error "1" "Can't connect
//                           to server"
//   http_download_begin     http_request_download_begin with the size
//   http_download_error     http_request_download_error "1" "Can't download
//                           response from server" (an oversized answer too)
//   http_download_stopped   http_request_download_stopped
//   http_download_info      http_request_download_info, replacing a queued
//                           one (a slow poller sees only the latest)
//   http_download_end       nothing: the action pushes the response itself
//
// Threads: notify runs on the thread of the client's download.

#include "events/EventQueue.h"
#include "events/IObserver.h"
#include "update/HttpEvent.h"

#include <memory>

namespace qx {
namespace update {

class HttpRequestEventEmitter : public qx::events::IObserver<HttpEvent> {
  public:
    explicit HttpRequestEventEmitter(std::shared_ptr<qx::events::EventQueue> queue);
    ~HttpRequestEventEmitter() override;

    void notify(std::shared_ptr<HttpEvent> event) override;

  private:
    std::shared_ptr<qx::events::EventQueue> queue_;
};

} // namespace update
} // namespace qx
