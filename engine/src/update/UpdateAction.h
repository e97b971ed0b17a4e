#pragma once
// One update check: asks the update service (over HTTPS, at the host and
// with the request text the update manager gives, see UpdateService) and
// reports the outcome as check events on the given queue, each pushed at
// the back:
//
//   answer with a non-empty errorText   update_check_error (its code and
//                                       text), nothing else
//   any other answer with "response"    update_check (newVersion when the
//                                       answer has an update address; the
//                                       check's product and version; the
//                                       provider), then one
//                                       marketing_campaign_check per
//                                       campaign, in answer order
//   answer without "response" (not     update_check_error "1" "Invalid data
//   XML, cut short, nested too         sent by server: " and the text
//   deeply, empty, another root)
//   transfer failure or stop           the emitter's errors (UpdateEventEmitter)
//
// The answer is read into memory, at most kMaxAnswerSize bytes, within
// kTimeLimit seconds.
//
// Threads: execute runs on the worker of the update manager's action queue;
// the client's events and every push happen there. getResponse is read
// after the run.

#include "actions/IAction.h"
#include "events/EventQueue.h"
#include "update/HttpClientV2.h"
#include "update/UpdateEventEmitter.h"
#include "update/response/Response.h"

#include <memory>
#include <string>

class TiXmlDocument;

namespace qx {
namespace update {

class UpdateAction : public qx::actions::IAction {
  public:
    static const std::uint64_t kMaxAnswerSize; // 1 MiB
    static const long kTimeLimit;              // 60 s

    // host and request as UpdateService gives them (request beginning with
    // "/"). Throws std::runtime_error when libcurl cannot make a handle.
    UpdateAction(std::shared_ptr<qx::events::EventQueue> queue, const std::string& host,
                 const std::string& request);
    ~UpdateAction() override;

    // Runs one check; never throws.
    void execute() override;
    // Fetches and parses the answer; an empty document when the transfer
    // failed (the emitter has reported it). Pushes the "Invalid data" error
    // when the document has no element "response".
    virtual std::shared_ptr<TiXmlDocument> excuteConnect();

    // The response of the last run; empty before the first.
    std::shared_ptr<response::Response> getResponse() const { return response_; }
    std::shared_ptr<HttpClientV2> getClient() const { return client_; }

  private:
    std::shared_ptr<HttpClientV2> client_;
    std::shared_ptr<UpdateEventEmitter> emitter_;
    std::shared_ptr<qx::events::EventQueue> queue_;
    std::shared_ptr<response::Response> response_;
};

} // namespace update
} // namespace qx
