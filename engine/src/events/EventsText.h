#pragma once
// The texts in which the host receives events: each event written through
// EventWriter straight into the answer, the same bytes that printing a
// TinyXML document of the saved events gives, without building it.
// Pure functions of the events (which are read-only once pushed); any thread.

#include <list>
#include <memory>
#include <string>

namespace qx {
namespace dbg {
class Log;
}
namespace events {

class IEvent;

// The answer to a poll: the declaration (version "1.0", encoding "UTF-8")
// and a root "events" holding one "event" element per event, in order. An
// event whose write throws, or whose text is not UTF-8, is left out and said
// in the log; the others are delivered.
std::wstring eventsText(const std::list<std::shared_ptr<IEvent>>& events, dbg::Log& log);
// The same written into `into` (its text replaced), whose storage is reused
// while large enough.
void eventsText(const std::list<std::shared_ptr<IEvent>>& events, dbg::Log& log, std::wstring& into);

// One event as the host callback receives it: the declaration and a root
// "event". An exception from the event's write leaves here; a text that is
// not UTF-8 becomes the replacement text of tools::widen.
std::wstring eventText(const IEvent& event);

} // namespace events
} // namespace qx
