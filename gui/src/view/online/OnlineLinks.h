#pragma once
// How the online views open web pages in the desktop's browser.
//
// openRedirectPage(key, query): the edition's redirect address of a page key
// in the current interface language, with the query items given added in
// order (the terms page takes "country"). The edition builds these
// addresses itself, always https.
//
// openEngineLink(text): an address the engine handed over (the shop page,
// the files page), which carries the account's automatic login. It is read
// as a URL, written back to text and read again, and opened only when it is
// a valid https address with a host; anything else is dropped without a
// word. Answers whether it was handed to the desktop. The text never goes to
// a log.
//
// Threads: the GUI thread only.

#include <QList>
#include <QPair>
#include <QString>

namespace qx {
namespace view {

void openRedirectPage(const QString& key, const QList<QPair<QString, QString>>& query = {});
bool openEngineLink(const QString& text);

} // namespace view
} // namespace qx
