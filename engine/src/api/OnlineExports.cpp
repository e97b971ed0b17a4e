// The online storage service of the current profile for the program: the
// provider, the account's space, account creation, the login, the
// addresses of the service's pages, the countries of the service's terms,
// and the program's own HTTP requests.
//
// Each export hands its arguments to the engine application, which talks to
// the online client (on the caller's thread, except account creation and
// HTTP requests, which are queued). Logins, passwords and page addresses
// (they carry account tokens) never reach the trace.

#include "api/Documents.h"
#include "api/Export.h"
#include "app/Application.h"
#include "dbg/Log.h"
#include "online/GetOnlineAccountSpaceEvent.h"
#include "online/OnlineBackupException.h"

#include <qxBackup.h>

#include <tinyxml.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

using qx::app::Application;
namespace api = qx::api;

namespace {

// Ends an export whose engine is not ready. requireReady throws it after it has set the last
// error, so the message the program reads comes from there and not from this text.
struct NotReady : std::logic_error {
    NotReady() : std::logic_error("application is not ready") {}
};

// The readiness check with the export's own message in place of the
// check's; the refusal's context is added when given.
void requireReady(const wchar_t* notReady, const wchar_t* context)
{
    if (api::checkEngineReady())
        return;
    api::setLastError(L"1", L"FATAL", notReady);
    // Comes after setLastError, since the context belongs to the refusal just set.
    // OnlineSetProvider and OnlineSetInfo pass null and skip it.
    if (context != nullptr)
        api::refuse(context);
    throw NotReady();
}

// A standard failure is written to the trace before it ends the export;
// its text never holds a secret (the online client keeps them out).
template <class Work> auto traced(qx::dbg::Log& log, Work&& work) -> decltype(work())
{
    // The return type is that of work, void included, so one helper serves both calls that give a
    // value and calls that give none. An exception that does not derive from std::exception passes
    // through without a trace line.
    try {
        return work();
    } catch (const std::exception& e) {
        log << "exception: " << e.what();
        throw;
    }
}

// The four page addresses: asked of the application, answered in the
// export's buffer; the address itself is never traced.
template <class Ask>
const wchar_t* pageLink(std::wstring& answer, const char* trace, const wchar_t* context,
                        const wchar_t* message, Ask&& ask)
{
    // The answer is a static of the calling export, so each of the four links has a buffer of its
    // own and asking for one leaves the text of the others in place. ask gets the application as
    // its argument, which lets the exports with a relogin choice bind it in their lambda.
    return api::runExport(api::refusingShape(trace, context, message), [&]() -> const wchar_t* {
        qx::dbg::Log log("link");
        std::wstring address = traced(log, [&] { return ask(Application::getInstance()); });
        // Tells only whether an address came. An empty one is no failure here: it goes to the
        // buffer like any other, so the program has to test for it.
        log << (address.empty() ? "no address" : "an address");
        return api::keep(answer, address);
    });
}

} // namespace

// Accepts exactly the texts 1 and 2. Null, text that isScalarText rejects and any other value,
// such as 3 or a 1 with a space before it, end in the same Provider Error, and the provider stays
// as it was.
QX_EXPORT const wchar_t* qxBackup_OnlineSetProvider(const wchar_t* provider)
{
    api::ExportShape shape =
        api::refusingShape("qxBackup_OnlineSetProvider", L" from OnlineSetProvider", nullptr);
    return api::runExport(shape, [&]() -> const wchar_t* {
        requireReady(L"[qxBackup_OnlineSetProvider] application is not ready", nullptr);
        // The null test has to come first, as it guards the call on the pointer. Rejected input
        // becomes the empty text, which the comparison below refuses, so there is one path for bad
        // values.
        const std::wstring value = provider != nullptr && api::isScalarText(provider) ? provider : L"";
        if (value != L"1" && value != L"2") {
            api::setLastError(L"1", L"FATAL", L"[qxBackup_OnlineSetProvider] Provider Error");
            throw api::BadArgument("bad provider");
        }
        Application::getInstance().setOnlineProvider(value == L"1" ? qx::app::ONLINE_PROVIDER_1
                                                                   : qx::app::ONLINE_PROVIDER_2);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetAccountSpace(void)
{
    // Static so that the returned pointer outlives the call. The next call writes over the text,
    // so a caller that needs it longer must copy it.
    static std::wstring answer;
    return api::runExport(api::refusingShape("qxBackup_OnlineGetAccountSpace", L" from OnlineGetAccountSpace",
                                             L"[qxBackup_OnlineGetAccountSpace] Error", L"0", L"ERROR"),
                          [&]() -> const wchar_t* {
                              qx::dbg::Log log("space");
                              // The two counts keep their order from here into the event. They are
                              // unsigned and the event gets them as signed text: 5000 stays 5000,
                              // but 2^64 - 1 comes out as -1.
                              const std::pair<std::uint64_t, std::uint64_t> space = traced(
                                  log, [] { return Application::getInstance().getOnlineAccountSpace(); });
                              // Written as the event the program knows, not queued.
                              const qx::online::GetOnlineAccountSpaceEvent event(
                                  std::to_wstring(static_cast<std::int64_t>(space.first)),
                                  std::to_wstring(static_cast<std::int64_t>(space.second)));
                              TiXmlDocument document;
                              api::declare(document);
                              TiXmlElement element("event");
                              event.save(element);
                              // InsertEndChild stores a copy of the element, so the event has to
                              // be saved into it first; a change made afterwards would not show in
                              // the printed document.
                              document.InsertEndChild(element);
                              return api::keep(answer, api::print(document));
                          });
}

// Login and password are required, the other three texts may be null. The application only queues
// the creation, so a return without an error does not mean that the account exists.
QX_EXPORT const wchar_t* qxBackup_OnlineCreateAccount(const wchar_t* login, const wchar_t* password,
                                                      const wchar_t* itemCode, const wchar_t* language,
                                                      const wchar_t* country, bool optInService,
                                                      bool optInPartner)
{
    static const wchar_t* const kContext = L" from OnlineCreateAccount";
    return api::runExport(
        api::refusingShape("qxBackup_OnlineCreateAccount", kContext, L"[qxBackup_OnlineCreateAccount] Error"),
        [&]() -> const wchar_t* {
            requireReady(L"[qxBackup_OnlineCreateAccount] application is not ready", kContext);
            const std::wstring user = api::text(login);
            const std::wstring secret = api::text(password);
            const std::wstring code = api::optionalText(itemCode);
            const std::wstring lang = api::optionalText(language);
            const std::wstring where = api::optionalText(country);
            qx::dbg::Log log("create");
            // Login and password stay out of this line; anything added here ends up in the trace.
            log << "itemCode = " << code << ", language = " << lang << ", country = " << where;
            traced(log, [&] {
                // The order differs from this export's: language and country come before the item
                // code. All are wide strings, so a swap would compile unnoticed.
                Application::getInstance().createAccount(user, secret, lang, where, code, optInService,
                                                         optInPartner);
            });
            return nullptr;
        });
}

// Needs login and password, unlike qxBackup_OnlineSetInfo, where null is accepted for both. The
// call reaches the online client on the caller's thread, so an exception from there ends this
// export.
QX_EXPORT const wchar_t* qxBackup_OnlineSetCredential(const wchar_t* login, const wchar_t* password,
                                                      const wchar_t* country)
{
    static const wchar_t* const kContext = L" from OnlineSetCredential";
    return api::runExport(
        api::refusingShape("qxBackup_OnlineSetCredential", kContext, L"[qxBackup_OnlineSetCredential] Error"),
        [&]() -> const wchar_t* {
            requireReady(L"[qxBackup_OnlineSetCredential] application is not ready", kContext);
            const std::wstring user = api::text(login);
            const std::wstring secret = api::text(password);
            const std::wstring where = api::optionalText(country);
            qx::dbg::Log log("credential");
            traced(log, [&] { Application::getInstance().setOnlineCredential(user, secret, where); });
            return nullptr;
        });
}

QX_EXPORT const wchar_t* qxBackup_OnlineSetInfo(const wchar_t* country, const wchar_t* login,
                                                const wchar_t* password)
{
    return api::runExport(
        api::refusingShape("qxBackup_OnlineSetInfo", L" from OnlineSetInfo",
                           L"[qxBackup_OnlineSetInfo] Error"),
        [&]() -> const wchar_t* {
            requireReady(L"[qxBackup_OnlineSetInfo] application is not ready", nullptr);
            // All three are optional, so null is no refusal here; a missing login or password is
            // settled by the application. The export takes the country first, while the
            // application takes it last.
            const std::wstring where = api::optionalText(country);
            const std::wstring user = api::optionalText(login);
            const std::wstring secret = api::optionalText(password);
            qx::dbg::Log log("info");
            // Either one empty: the profile's stored account logs in.
            traced(log, [&] { Application::getInstance().setOnlineLoginInfo(user, secret, where); });
            return nullptr;
        });
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetLoginLink(void)
{
    static std::wstring answer;
    return pageLink(answer, "qxBackup_OnlineGetLoginLink", L" from qxBackup_OnlineGetLoginLink",
                    L"[qxBackup_OnlineGetLoginLink] Error", [](Application& a) { return a.getLoginLink(); });
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetMyAccountLink(void)
{
    static std::wstring answer;
    return pageLink(answer, "qxBackup_OnlineGetMyAccountLink", L" from OnlineGetMyAccountLink",
                    L"[qxBackup_OnlineGetMyAccountLink] Error",
                    [](Application& a) { return a.getMyAccountLink(); });
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetSearchLink(bool relogin)
{
    static std::wstring answer;
    return pageLink(answer, "qxBackup_OnlineGetSearchLink", L" from OnlineGetSearchLink",
                    L"[qxBackup_OnlineGetSearchLink] Error",
                    [relogin](Application& a) { return a.getOnlineSearchLink(relogin); });
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetPurchaseLink(bool relogin)
{
    static std::wstring answer;
    return pageLink(answer, "qxBackup_OnlineGetPurchaseLink", L" from OnlineGetPurchaseLink",
                    L"[qxBackup_OnlineGetPurchaseLink] Error",
                    [relogin](Application& a) { return a.getOnlinePurchaseLink(relogin); });
}

// There are three outcomes: the service's list, an empty result element when the service itself
// answers with an error or gives an empty list, and a set error for other failures.
QX_EXPORT const wchar_t* qxBackup_OnlineGetSLACountryList(void)
{
    static std::wstring answer;
    return api::runExport(
        api::refusingShape("qxBackup_OnlineGetSLACountryList", L" from qxBackup_OnlineGetSLACountryList",
                           L"[qxBackup_OnlineGetSLACountryList] Error", L"0", L"ERROR"),
        [&]() -> const wchar_t* {
            qx::dbg::Log log("countries");
            std::wstring countries;
            // The handler for the service's own exception stands first, as a std::exception
            // handler before it would also take any exception derived from that class and turn the
            // service's answer into a failure.
            try {
                countries = Application::getInstance().listCountriesForSLA();
            } catch (const qx::online::OnlineBackupException& e) {
                // The service answered, with an error: it
                // has no list to give.
                log << "the service answers: " << e.getErrorCode();
            } catch (const std::exception& e) {
                log << "exception: " << e.what();
                api::setLastError(L"1", L"FATAL", L"Can't list countries");
                throw;
            } catch (...) {
                api::setLastError(L"1", L"FATAL", L"Can't list countries (...)");
                throw;
            }
            return api::keep(answer, countries.empty() ? std::wstring(L"<result/>") : countries);
        });
}

QX_EXPORT const wchar_t* qxBackup_SendHttpRequest(const wchar_t* address)
{
    return api::runExport(api::refusingShape("qxBackup_SendHttpRequest", L" from SendHttpRequest",
                                             L"Error in qxBackup_SendHttpRequest"),
                          [&]() -> const wchar_t* {
                              qx::dbg::Log log("request");
                              // Covers the conversion of the address too, so a refused argument
                              // leaves the same trace line as a failed hand-over.
                              try {
                                  // Only http and https, for the redirects too;
                                  // peers are verified.
                                  Application::getInstance().sendHttpRequest(api::text(address));
                              } catch (...) {
                                  log << "exception caught";
                                  throw;
                              }
                              // The request is queued, so this answer says that it was accepted,
                              // not that a server replied.
                              return nullptr;
                          });
}
