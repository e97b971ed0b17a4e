#pragma once
// Text and proxy tools of the program; they keep no state.
//
// findLinkListWith(text, prefix): every piece of the text that starts with
// the prefix (case-sensitive), in text order, each running to the next of
// ";", ",", CR, LF, "(", ")" or space after the prefix's first character, or
// to the end of the text.
//
// validateEmail(address): the address, lowered, is one or more letters or
// digits, then letters, digits, ".", "_" or "-", an "@", one or more domain
// labels (1 to 62 letters, digits or inner hyphens) each followed by ".",
// and a final part of 2 to 6 letters.
//
// hyperLinkDecoration(text, colour): the text made safe for rich text (its
// "<", ">", "&" and quotes escaped), each "http://" and "https://" address
// turned once into
//   <a href='ADDRESS' style='color:COLOUR'>ADDRESS</a>
// in one left-to-right pass (repeated or overlapping addresses never nest,
// and nothing in an address or the colour can leave the attribute: in the
// href the address's quotes, "<" and ">" are percent-encoded, since Qt
// takes a single-quoted value as it stands), and each CR LF turned into
// "<br/>".
//
// richTextEscaped(text): the text with "<", ">", "&" and both quotes
// escaped, safe inside rich text and inside a quoted attribute.
//
// getProxyIP(), getProxyPort(): the host and port of the proxy file
// "trevantproxy.txt" in the user's private temporary folder
// (<curlconfig><proxy><ip/><port/></proxy></curlconfig>). The file is read
// only when it is a regular file (not a link) of the user that nobody else
// may write; otherwise, and for a missing element, a file that is not XML or
// a port that is not a number from 0 to 65535, they answer "" and 0.
//
// Threads: any thread.

#include <QString>
#include <QStringList>

namespace qx {
namespace core {
namespace tools {

QStringList findLinkListWith(const QString& text, const QString& prefix);
bool validateEmail(QString address);
QString hyperLinkDecoration(const QString& text, const QString& colour);
QString richTextEscaped(const QString& text);
QString getProxyIP();
int getProxyPort();

} // namespace tools
} // namespace core
} // namespace qx
