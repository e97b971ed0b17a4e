#pragma once
// The common shape of an exported function of the backup family, and the
// checks its arguments go through. Every qxBackup_ function is written as
//     return runExport(shape, [&] { ...work...; return answer; });
// where the shape says how the function meets a pending error, which
// provisional error it stores, whether it needs a started engine, and
// whether its success empties the channel. runExport then:
//   1. opens the trace section (when named);
//   2. refuses while an error is pending (Pending::Refuse): appends the
//      context to the pending document and returns it, doing nothing else;
//      or empties the channel first (Pending::ClearFirst); or goes on
//      (Pending::Ignore);
//   3. stores the provisional error (when the shape has one);
//   4. runs checkEngineReady when asked, returning its error with or
//      without the context;
//   5. runs the work: the text it returns is the answer (null: the channel's
//      text); on success the channel is emptied (unless keepChannel);
//   6. catches everything the work throws: the failure message, when the
//      shape has one, replaces what is pending, and the channel's text is
//      returned. Nothing crosses the boundary.
//
// Arguments: text(p) is the wide text of an argument, or throws
// BadArgument when it is null or holds a value that is not a Unicode scalar
// value (a surrogate, a value above U+10FFFF); optionalText(p) takes null as
// the empty text. checkProfileName throws BadArgument for a profile name
// holding "/" or "\" or equal to "." or ".." (white space trimmed).
// A BadArgument is the function's own failure, like any other.
//
// Threads: the caller's, one at a time per family (see ErrorChannel).

#include "api/ErrorChannel.h"
#include "dbg/Log.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace qx {
namespace api {

class BadArgument : public std::invalid_argument {
  public:
    explicit BadArgument(const char* what) : std::invalid_argument(what) {}
};

// Thrown where the work fails with the provisional error its shape stored.
struct Failed {};

std::wstring text(const wchar_t* argument);
std::wstring optionalText(const wchar_t* argument);
// The name as given, or BadArgument (see above).
const std::wstring& checkProfileName(const std::wstring& name);
// Whether every character is a Unicode scalar value.
bool isScalarText(const std::wstring& text);

// Replaces the backup channel's error (code, criticity, message).
void setLastError(const std::wstring& code, const std::wstring& criticity, const std::wstring& message);
// The same for the application channel.
void qxAPP_setLastError(const std::wstring& code, const std::wstring& criticity, const std::wstring& message);
bool isErrorSet();
// The precondition of the functions that need a started engine, in this
// order: an engine application exists ("Call qxSetup"), it has a data path
// ("Call qxStart"), it is usable ("Wait engine_started event"); each stored
// as code "1", criticity "FATAL". Never creates the application object.
bool checkEngineReady();
// The pending backup error with the context appended (the refusal's answer).
const wchar_t* refuse(const wchar_t* context);

enum class Pending { Refuse, Ignore, ClearFirst };
enum class Ready { None, CheckWithContext, CheckWithoutContext };

struct ExportShape {
    const char* traceName = nullptr;      // trace section; null: none
    Pending pending = Pending::Refuse;
    const wchar_t* context = nullptr;     // refusal context
    Ready ready = Ready::None;
    const wchar_t* code = L"1";
    const wchar_t* criticity = L"FATAL";
    const wchar_t* message = nullptr;     // provisional error; null: none
    const wchar_t* failureMessage = nullptr; // stored only when the work fails
    bool keepChannel = false;             // success leaves the channel as it is
};

// The usual shape in one line: named trace section, refusal with the
// context while an error is pending, the provisional error (none when the
// message is null), no readiness check.
inline ExportShape refusingShape(const char* traceName, const wchar_t* context, const wchar_t* message,
                                 const wchar_t* code = L"1", const wchar_t* criticity = L"FATAL")
{
    ExportShape shape;
    shape.traceName = traceName;
    shape.context = context;
    shape.message = message;
    shape.code = code;
    shape.criticity = criticity;
    return shape;
}

template <class Work> const wchar_t* runExport(const ExportShape& shape, Work&& work) noexcept
{
    ErrorChannel& channel = ErrorChannel::backup();
    try {
        std::unique_ptr<dbg::Log> section;
        if (shape.traceName != nullptr)
            section.reset(new dbg::Log(shape.traceName));
        if (shape.pending == Pending::Refuse && channel.isSet())
            return refuse(shape.context);
        if (shape.pending == Pending::ClearFirst)
            channel.clear();
        if (shape.message != nullptr)
            channel.set(shape.code, shape.criticity, shape.message);
        if (shape.ready != Ready::None && !checkEngineReady())
            return shape.ready == Ready::CheckWithContext ? refuse(shape.context) : channel.text().c_str();
        const wchar_t* answer = work();
        if (!shape.keepChannel)
            channel.clear();
        return answer != nullptr ? answer : channel.text().c_str();
    } catch (...) {
        try {
            if (shape.failureMessage != nullptr)
                channel.set(shape.code, shape.criticity, shape.failureMessage);
        } catch (...) {
        }
        return channel.text().c_str();
    }
}

// An answer buffer: the text lives until the same buffer is written again.
// The text is copied into the buffer's own storage, which is reused while
// it is large enough: a caller still holding the previous answer reads the
// new one rather than freed memory.
inline const wchar_t* keep(std::wstring& buffer, const std::wstring& answer)
{
    buffer.assign(answer);
    return buffer.c_str();
}

} // namespace api
} // namespace qx
