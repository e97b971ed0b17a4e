#pragma once
// The control side of the fake engine: a shared library built against
// qxBackup.h that exports every function of the qxBackup_, qxBackupDesktop_
// and qxAPP_ families, so that the program's classes can be tested without
// the real engine.
//
// What the fake does:
// - Every call is logged (calls()); when the environment variable
//   QX_FAKE_ENGINE_LOG names a file when the call is made, the call is also
//   appended there as one UTF-8 line "name<TAB>arg<TAB>arg..." (tabs, line
//   feeds and backslashes in arguments written \t, \n, \\), so that a child
//   process's calls can be read back.
// - A function answers what a test scripted for it (a text, an error, or a
//   function of the call), else its default answer, chosen so that the
//   program can start (setup documents with started="true", empty lists,
//   qxAPP_Translate answering "T(key)"). A scripted answer stays until it is
//   replaced or reset() is called. A returned text stays valid until the same
//   function is called again (qxBackup_IncludeTargetUri and
//   qxBackup_ExcludeTargetUri share one buffer, as in the engine); a returned
//   error text until its channel changes.
// - The two error channels behave as the engine's: while an error is
//   pending, a function that refuses returns it (the backup channel first
//   appends " from <name>") and its script is not run; the functions that
//   work whatever is pending, empty the error first or on success, or never
//   touch it do so. A scripted error is stored on the function's channel and
//   returned (0 or false for the functions that answer a number or a flag).
// - Events pushed with pushEvent() wait in a queue that qxBackup_GetEvents(n)
//   drains n at a time, oldest first. fireEvent() calls the callback
//   registered on a channel from a thread of the fake, while the fake holds
//   its callback lock, as the engine does.
//
// Threads: every function may be called from any thread; one mutex guards
// the state and is never held while a script or a callback runs. Scripts may
// call the control functions.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qx {
namespace fake {

enum class Channel { Backup, Application };

// One call of an exported function: its name and its arguments as texts
// (a null text is "(null)", a flag "true"/"false", a number in decimal).
struct Call {
    std::string name;
    std::vector<std::wstring> args;
};

// What a function answers: a text, or an error stored on its channel.
class Answer {
  public:
    Answer() = default;
    Answer(const std::wstring& text) : m_text(text) {}
    Answer(std::wstring&& text) : m_text(std::move(text)) {}
    Answer(const wchar_t* text) : m_text(text) {}
    static Answer error(const std::wstring& code, const std::wstring& criticity, const std::wstring& message);

    bool isError() const { return m_error; }
    // The text, or the error document.
    const std::wstring& text() const { return m_text; }
    const std::wstring& code() const { return m_code; }
    const std::wstring& criticity() const { return m_criticity; }
    const std::wstring& message() const { return m_message; }

  private:
    bool m_error = false;
    std::wstring m_text;
    std::wstring m_code, m_criticity, m_message;
};

typedef std::function<Answer(const Call&)> Script;

// Scripts one function (by its exported name); throws std::invalid_argument
// for a name that is not an export of the three families.
void setAnswer(const std::string& function, const Answer& answer);
void setAnswer(const std::string& function, const Script& script);

// Back to the state of a freshly loaded fake: defaults, empty channels, no
// events, no callbacks, an empty call log.
void reset();

std::vector<Call> calls();
std::vector<Call> calls(const std::string& function);
void clearCalls();

// The exported names the fake answers, in the order of the header.
std::vector<std::string> exportedNames();

// Queues one event element (such as <event type="engine_started" />) for
// qxBackup_GetEvents.
void pushEvent(const std::wstring& eventElement);
// Drains up to `count` queued events into the events document that the next
// qxBackup_GetEvents answers (before any other), made now: a benchmark
// renders its answers outside the part it times. queuedEvents() no longer
// counts them.
void renderEventsAhead(unsigned long count);
std::size_t queuedEvents();

// Makes an error pending on a channel, as a failed engine call would.
void setError(Channel channel, const std::wstring& code, const std::wstring& criticity,
              const std::wstring& message);
std::wstring errorText(Channel channel);

// Calls the callback registered on the channel with the event document of
// the element, from a new thread, under the callback lock; returns when the
// callback has returned. False when no callback is registered.
bool fireEvent(Channel channel, const std::wstring& eventElement);

} // namespace fake
} // namespace qx
