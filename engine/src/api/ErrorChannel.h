#pragma once
// One last-error channel of the exported interface: the text that the
// functions of a family return while an error is pending, empty otherwise.
// The backup family (qxBackup_, qxBackupDesktop_) and the application family
// (qxAPP_) each have one; they never affect each other.
//
// The pending error is the document
//   <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
//   <error code="..." criticity="...">message</error>
// printed by TinyXML's printer. A function stores its provisional error
// before its work, so that a failure anywhere leaves it pending, and clears
// the channel when the work succeeds.
//
// A refusal of the backup family appends its context (" from GetEvents") as
// a further text of "error"; the printer then puts the message and each
// context on a line of its own. A context equal to the last one appended is
// not appended again, and at most kMaxContexts are kept, so a caller that
// polls a refused function never makes the pending document grow.
//
// Threads: no lock. The caller of the exported functions calls those of one
// family from one thread at a time; engine threads never touch a channel.
// text() stays valid until the next set(), appendContext() or clear().

#include <cstddef>
#include <string>
#include <vector>

namespace qx {
namespace api {

class ErrorChannel {
  public:
    static const std::size_t kMaxContexts = 16;

    // The channel of the qxBackup_ and qxBackupDesktop_ functions.
    static ErrorChannel& backup();
    // The channel of the qxAPP_ functions.
    static ErrorChannel& application();

    // Replaces whatever is pending by a new error document.
    void set(const std::wstring& code, const std::wstring& criticity, const std::wstring& message);
    // Appends the context to the pending document (see above); nothing when
    // no error is pending. On failure (a context that is not valid text,
    // no memory) the document stays as it was.
    void appendContext(const std::wstring& context);
    void clear();
    bool isSet() const { return !m_text.empty(); }
    // The pending document, or the empty text.
    const std::wstring& text() const { return m_text; }

  private:
    void render();

    // The last error set() made and its document, for the next set() of the
    // same error: most functions store the same provisional error before
    // every call. clear() keeps it.
    struct Made {
        std::wstring code, criticity, message; // as given
        std::string narrowCode, narrowCriticity, narrowMessage;
        std::wstring text;
    };

    std::wstring m_text;
    std::string m_code;
    std::string m_criticity;
    std::string m_message;
    std::vector<std::string> m_contexts;
    Made m_made;
};

} // namespace api
} // namespace qx
