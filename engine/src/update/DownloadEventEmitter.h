#pragma once
// Turns the update download's HTTP events into update download events on
// the application's event queue:
//   http_connection_error    update_download_error "1" "Can't connect to
//                            update server"
//   http_download_begin      update_download_begin with the size
//   http_download_too_large  update_download_error "2" "Downloaded zipped
//                            file is too large"
//   http_download_error      update_download_error "1" "Can't download file
//                            from update server"
//   http_download_stopped    update_download_stopped
//   http_download_info       update_download_info, replacing a queued one
//                            (a slow reader sees only the latest progress)
//   http_download_end        nothing: the action reports the end itself,
//                            after unpacking
//
// Threads: notify runs on the thread of the client's download.

#include "events/EventQueue.h"
#include "events/IObserver.h"
#include "update/HttpEvent.h"

#include <memory>

namespace qx {
namespace update {

class DownloadEventEmitter : public qx::events::IObserver<HttpEvent> {
  public:
    explicit DownloadEventEmitter(std::shared_ptr<qx::events::EventQueue> queue);
    ~DownloadEventEmitter() override;

    void notify(std::shared_ptr<HttpEvent> event) override;

  private:
    std::shared_ptr<qx::events::EventQueue> queue_;
};

} // namespace update
} // namespace qx
