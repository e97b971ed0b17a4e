/*
 * Writes dates in local time with C-locale names and reads them back, trying Qt's own text form
 * when that fails.
 */
#include "core/TextDate.h"

#include <QLocale>

namespace qx {
namespace core {

namespace {

const QString kFormat = QStringLiteral("ddd MMM d hh:mm:ss yyyy");

} // namespace

QString toTextDate(const QDateTime& date)
{
    return QLocale::c().toString(date.toLocalTime(), kFormat);
}

QDateTime fromTextDate(const QString& text)
{
    // Runs of blanks are collapsed first, so a day padded with two spaces still matches the
    // single-space format.
    QDateTime date = QLocale::c().toDateTime(text.simplified(), kFormat);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::TextDate);
    return date;
}

} // namespace core
} // namespace qx
