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
// Threads: no lock. The caller of the exported functions calls those of one
// family from one thread at a time; engine threads never touch a channel.
// text() stays valid until the next set(), append() or clear().

#include <string>

namespace qx {
namespace api {

class ErrorChannel {
  public:
    // The channel of the qxAPP_ functions.
    static ErrorChannel& application();

    // Replaces whatever is pending by a new error document.
    void set(const std::wstring& code, const std::wstring& criticity, const std::wstring& message);
    void clear();
    bool isSet() const { return !m_text.empty(); }
    // The pending document, or the empty text.
    const std::wstring& text() const { return m_text; }

  private:
    std::wstring m_text;
};

} // namespace api
} // namespace qx
