#pragma once
// A store of the engine found damaged, as its "exception" event tells it:
//   <exception code="79" store="catalogue" damage="empty" path="..."
//              [count="2"] [item="..."]>text</exception>
// "store" is what is damaged ("catalogue", "profile", "content"), "damage"
// how (a word of that store: "missing", "empty", "tables", "cut",
// "unreadable", "key", "root", "folders" for a catalogue; "cipher",
// "digest" for a stored content), "path" a file the user may look at,
// "count" how many records, "item" the user's item. A plain value.

#include <QDomElement>
#include <QString>

namespace qx {
namespace core {

struct StoreDamage {
    QString store;
    QString damage;
    QString path;
    QString item;
    QString code;
    QString text;
    qint64 count = -1;

    bool isNull() const { return store.isEmpty(); }
    // The damage an "exception" event reports; null for any other event or
    // an exception without a store.
    static StoreDamage fromEvent(const QDomElement& event);
};

} // namespace core
} // namespace qx
