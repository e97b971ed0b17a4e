/*
 * Runs one account creation as a job and turns its outcome into events for the queue. execute
 * makes two calls to the account client, creation first and user parameters second, and fills a
 * single end event along the way. An exception from either call skips the remaining steps and
 * supplies the failure's code and text. The end event is pushed after the handlers, so success and
 * failure share that last step.
 */
#include "orbeli/CreateOrbeliAccountAction.h"

#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "online/CreateOnlineAccountBeginEvent.h"
#include "online/CreateOnlineAccountEndEvent.h"
#include "online/OnlineAccount.h"
#include "online/OnlineBackupException.h"
#include "orbeli/OrbeliAccount.h"
#include "tools/Strings.h"

#include <boost/chrono/duration.hpp>
#include <boost/thread/thread.hpp>
#include <openssl/crypto.h>

#include <stdexcept>

namespace qx {
namespace orbeli {

using online::CreateOnlineAccountEndEvent;

namespace {

const std::uint32_t kOrbeliProvider = 2;

// A failure is reported after a short pause, so that the form's waiting
// state is seen even when the service answers at once.
void pauseBeforeFailure()
{
    // The sleep is an interruption point of Boost.Thread. boost::thread_interrupted doesn't derive
    // from std::exception, so it leaves execute and no end event is pushed.
    boost::this_thread::sleep_for(boost::chrono::milliseconds(500));
}

// The widened password, wiped when it goes.
struct WideSecret {
    explicit WideSecret(std::wstring value) : text(std::move(value)) {}
    ~WideSecret()
    {
        // A plain memset just before the memory is released could be optimised away;
        // OPENSSL_cleanse is not. The size is in bytes: 8 characters of 4 bytes make 32.
        if (!text.empty())
            OPENSSL_cleanse(&text[0], text.size() * sizeof(wchar_t));
    }
    WideSecret(const WideSecret&) = delete;
    WideSecret& operator=(const WideSecret&) = delete;
    std::wstring text;
};

} // namespace

CreateOrbeliAccountAction::CreateOrbeliAccountAction(
    const std::string& login, const std::string& password, const std::string& language, const std::string& itemCode,
    const std::string& vendorId, const std::string& devicePid, const std::string& productId, bool serviceOptin,
    bool partnerOptin, std::shared_ptr<events::EventQueue> eventQueue, std::shared_ptr<OrbeliAccount> account,
    const std::string& country)
    : login_(login), password_(password), language_(language), vendorId_(vendorId), devicePid_(devicePid),
      productId_(productId), serviceOptin_(serviceOptin), partnerOptin_(partnerOptin), itemCode_(itemCode),
      country_(country), eventQueue_(std::move(eventQueue)), account_(std::move(account))
{
    // Tests the members, because the parameters have been moved from by now.
    if (!eventQueue_ || !account_)
        throw std::invalid_argument("CreateOrbeliAccountAction needs an event queue and an account client");
}

CreateOrbeliAccountAction::~CreateOrbeliAccountAction() = default;

void CreateOrbeliAccountAction::execute()
{
    dbg::Log log("CreateOrbeliAccountAction::execute");
    eventQueue_->push(std::make_shared<online::CreateOnlineAccountBeginEvent>());
    auto end = std::make_shared<CreateOnlineAccountEndEvent>();
    const std::wstring language = tools::widen(language_);
    try {
        account_->createAccount(login_, password_.str(), productId_, serviceOptin_, partnerOptin_, language,
                                itemCode_, country_);
        // Provisional: if a later step throws, a handler below replaces it with FAILED.
        end->setStatus(CreateOnlineAccountEndEvent::SUCCESS);
        // Widened only once the account exists, and wiped at the end of the try block, also when
        // setUserParameters throws.
        WideSecret password(tools::widen(password_.str()));
        end->setAccount(
            std::make_shared<online::OnlineAccount>(tools::widen(login_), password.text, kOrbeliProvider, false));
        const OrbeliAccount::ParameterMap parameters = {
            {"productVID:", vendorId_}, {"productPID:", devicePid_}, {"productId:", productId_}};
        account_->setUserParameters(parameters, language);
    } catch (const online::OnlineBackupException& e) {
        // This handler stands before the general one, which would report -1 in place of the
        // service's code.
        log << "refused, code " << e.getErrorCode();
        pauseBeforeFailure();
        end->setStatus(CreateOnlineAccountEndEvent::FAILED);
        end->setErrorCode(e.getErrorCode());
        end->setErrorMessage(e.what());
    } catch (const std::exception& e) {
        log << "failed: " << e.what();
        pauseBeforeFailure();
        end->setStatus(CreateOnlineAccountEndEvent::FAILED);
        end->setErrorCode(-1);
        end->setErrorMessage(e.what());
    }
    eventQueue_->push(end);
}

} // namespace orbeli
} // namespace qx
