#pragma once
// Stands in a trace line for a value that must never be written: passwords,
// keys, tokens, auto-login links. The value itself is not kept, not even its
// length, so nothing of it can reach the trace file:
//     log << "password = " << qx::dbg::redacted(password);
// writes "password = <redacted>".

namespace qx {
namespace dbg {

struct Redacted {
    static const char* text() { return "<redacted>"; }
};

template <class T> Redacted redacted(const T&)
{
    return Redacted();
}

} // namespace dbg
} // namespace qx
