#pragma once
// Dates stored as text in the settings files, in Qt's text form
// ("Thu Jan 5 10:00:00 2023"), always in the C locale: Qt writes the form
// with the system's day and month names, which it cannot read back under
// another language. fromTextDate reads the C form; anything else (the empty
// text, a date written under another language) gives an invalid date.
//
// Threads: any.

#include <QDateTime>
#include <QString>

namespace qx {
namespace core {

QString toTextDate(const QDateTime& date);
QDateTime fromTextDate(const QString& text);

} // namespace core
} // namespace qx
