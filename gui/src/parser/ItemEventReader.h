#pragma once
// The poller's quick reading of an events document that holds nothing but
// item events, the bulk of a backup: a tick of 250 "sync_item" events read
// through a DOM builds and frees thousands of nodes, more than the rest of
// the tick's work.
//
// readItemEvents(answer, events) takes a document of exactly this form:
// an optional XML declaration, the element "events" holding only elements
// <event type="sync_item"> (that one attribute, in double quotes), each
// holding only fields: elements without attributes whose content is text
// (no element, comment, CDATA section or processing instruction), or empty
// (<name/>); white space between elements; the references &amp; &lt; &gt;
// &quot; &apos; and character references (up to U+FFFD) in the texts. A field's text is
// what a DOM reading gives: references replaced, and empty when it is white
// space only. Any other document (another event, an attribute more, a
// carriage return, a control character, "]]>", a bad name or reference, a
// closing tag that does not match, anything after the root) is declined:
// false, `events` left empty, and the caller reads it as before, through
// the DOM. A document without any event is declined too.
//
// ItemEvent keeps the fields in document order. first(name) is the text of
// the first field of that name (empty when none), as the DOM's
// firstChildElement(name).text(); only(name, text) tells whether exactly one
// field has that name and gives its text, as a count of the descendants of
// that name would (fields hold no elements). toElement() builds the same
// event as a DOM element, in a document of its own, for receivers that need
// one.
//
// Threads: none of its own; values.

#include <QDomElement>
#include <QString>
#include <QVector>

#include <utility>

namespace qx {
namespace parser {

class ItemEvent {
  public:
    void add(QString name, QString text) { fields_.push_back({std::move(name), std::move(text)}); }

    const QString& first(QLatin1String name) const;
    bool only(QLatin1String name, QString& text) const;
    int fieldCount() const { return fields_.size(); }
    const QString& nameAt(int i) const { return fields_.at(i).first; }
    const QString& textAt(int i) const { return fields_.at(i).second; }

    QDomElement toElement() const;

  private:
    QVector<std::pair<QString, QString> > fields_;
};

bool readItemEvents(const QString& answer, QVector<ItemEvent>& events);

} // namespace parser
} // namespace qx
