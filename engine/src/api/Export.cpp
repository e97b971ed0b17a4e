/*
 * Guards the exported functions by checking their arguments and the engine's state. A bad argument
 * throws BadArgument, while an engine that is not ready is reported through the backup error
 * channel: checkEngineReady stores the reason and answers false, and refuse gives back the pending
 * document with the caller's context.
 */
#include "api/Export.h"

#include "app/Application.h"

#include <boost/algorithm/string/trim.hpp>

namespace qx {
namespace api {

bool isScalarText(const std::wstring& text)
{
    for (const wchar_t c : text) {
        const long value = static_cast<long>(c);
        // 0xD800 to 0xDFFF are surrogates, which are no scalar values. Where wchar_t has 16 bits,
        // a character above 0xFFFF is a pair of them and is refused too. An empty text passes.
        if (value < 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
    }
    return true;
}

std::wstring text(const wchar_t* argument)
{
    if (argument == nullptr)
        throw BadArgument("null text argument");
    std::wstring value(argument);
    if (!isScalarText(value))
        throw BadArgument("text argument holds a value that is not a Unicode scalar value");
    return value;
}

std::wstring optionalText(const wchar_t* argument)
{
    // Only null is excused; any other argument goes through the full check and can throw.
    return argument == nullptr ? std::wstring() : text(argument);
}

// Returns its own argument, so the result must not outlive the string passed in.
const std::wstring& checkProfileName(const std::wstring& name)
{
    // Trimmed for the dot comparison only: " .. " is refused, while " Home " comes back with its
    // spaces. An empty name passes.
    const std::wstring trimmed = boost::algorithm::trim_copy(name);
    if (name.find_first_of(L"/\\") != std::wstring::npos || trimmed == L"." || trimmed == L"..")
        throw BadArgument("Bad profile name");
    return name;
}

void setLastError(const std::wstring& code, const std::wstring& criticity, const std::wstring& message)
{
    ErrorChannel::backup().set(code, criticity, message);
}

void qxAPP_setLastError(const std::wstring& code, const std::wstring& criticity, const std::wstring& message)
{
    ErrorChannel::application().set(code, criticity, message);
}

bool isErrorSet()
{
    return ErrorChannel::backup().isSet();
}

bool checkEngineReady()
{
    // The three tests follow the order of start-up, and the first that fails decides the message.
    // asInstance does not make an application, so asking has no side effect.
    if (!app::Application::asInstance()) {
        setLastError(L"1", L"FATAL", L"Call qxSetup");
        return false;
    }
    // It exists: getInstance only reaches it. The caller serialises the
    // functions, so no tear-down comes in between.
    app::Application& application = app::Application::getInstance();
    if (!application.isDataPathProvided()) {
        setLastError(L"1", L"FATAL", L"Call qxStart");
        return false;
    }
    if (!application.isUsable()) {
        setLastError(L"1", L"FATAL", L"Wait engine_started event");
        return false;
    }
    return true;
}

const wchar_t* refuse(const wchar_t* context)
{
    ErrorChannel& channel = ErrorChannel::backup();
    try {
        // With null, or when no error is pending, nothing is appended. The returned pointer
        // belongs to the channel and must not be freed.
        if (context != nullptr)
            channel.appendContext(context);
    } catch (...) {
        // The pending error is answered as it stands.
    }
    return channel.text().c_str();
}

} // namespace api
} // namespace qx
