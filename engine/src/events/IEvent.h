#pragma once
// What every engine event is: a type name and a way to write itself into an
// XML element named "event" that the caller has created. Events are always
// held through shared pointers and are read-only once pushed, so any thread
// may call these operations on a pushed event.

#include <string>

class TiXmlElement;

namespace qx {
namespace events {

class EventWriter;

class IEvent {
  public:
    virtual ~IEvent() = default;

    // The type name (lower-case words joined by underscores, such as
    // "exception"); it lives as long as the event.
    virtual const std::string& getType() const = 0;
    // Writes the attribute "type" first, then the event's own content. It
    // never writes or renames the element itself: whoever created it decides
    // where it stands.
    virtual void save(TiXmlElement& element) const = 0;
    // The same content as save, written as text into the "event" element the
    // writer has open: what the host receives. By default save into a new
    // element, then that element's content; an event written often writes
    // itself directly, and then makes save and write final so that no
    // derived event can change one without the other.
    virtual void write(EventWriter& writer) const;
};

} // namespace events
} // namespace qx
