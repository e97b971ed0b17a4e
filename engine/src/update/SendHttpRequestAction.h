#pragma once
// One HTTP(S) request of the GUI: fetches the address, reads the answer as
// XML and hands its top-level elements to the GUI as
// "http_request_response" on the engine application's event queue (an
// answer without any element, such as plain text, or one that does not
// parse to its end or nests too deeply, gives
// "http_request_download_error" "1" "Can't download response from
// server"). Failures, stops and progress come from the emitter
// (HttpRequestEventEmitter); an answer with a status outside the accepted
// set is an error even when its body is XML. The answer is read into
// memory, at most kMaxAnswerSize bytes, within kTimeLimit seconds.
//
// Threads: execute runs on the worker of the engine application's network
// queue, where the client's events and every push happen; stop may be
// called from any thread (it only sets the client's stop flag).

#include "actions/IAction.h"
#include "events/EventQueue.h"
#include "update/HttpClientV2.h"
#include "update/HttpRequestEventEmitter.h"

#include <memory>
#include <string>

namespace qx {
namespace update {

class SendHttpRequestAction : public qx::actions::IAction {
  public:
    static const std::uint64_t kMaxAnswerSize; // 16 MiB
    static const long kTimeLimit;              // 120 s

    // url as UTF-8. Throws std::invalid_argument "Malformed URL: <url>".
    SendHttpRequestAction(std::shared_ptr<qx::events::EventQueue> queue, const std::string& url);
    ~SendHttpRequestAction() override;

    // Fetches and reports; never throws.
    void execute() override;
    virtual void stop();

  private:
    std::shared_ptr<HttpClientV2> client_;
    std::shared_ptr<qx::events::EventQueue> queue_;
    std::shared_ptr<HttpRequestEventEmitter> emitter_;
};

} // namespace update
} // namespace qx
