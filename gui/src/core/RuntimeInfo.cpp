/*
 * Reads and writes a fixed-size record at the tail of an executable, with the two members as the
 * go-between. Reading fills them only after the record has split into exactly two parts, so
 * neither value may hold a ";". Patching appends them as they stand at that moment.
 */
#include "core/RuntimeInfo.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace qx {
namespace core {

bool RuntimeInfo::readBrandingInfo(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray record(RESERVED_SIZE_, '0');
    const qint64 size = file.size();
    file.seek(size > RESERVED_SIZE_ ? size - RESERVED_SIZE_ : 0);
    const qint64 got = file.read(record.data(), RESERVED_SIZE_);
    file.close();
    if (got < 0)
        return false;
    const int end = record.indexOf('\0');
    const QString text = QString::fromLatin1(end < 0 ? record : record.left(end));
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    branding_ = parts.at(0).mid(2);
    r_ = parts.at(1).mid(2);
    return true;
}

bool RuntimeInfo::patchExecutable(const QString& source, const QString& target)
{
    if (!QFile::exists(source) || !QFile::copy(source, target))
        return false;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray record = (QStringLiteral("B=") + branding_ + QStringLiteral(";R=") + r_).toLatin1();
    // Leaves room for the zero byte that ends the text on reading.
    record.truncate(RESERVED_SIZE_ - 1);
    record.append('\0');
    // "B=ab;R=1" is 8 characters, so after the zero byte 246 "$" follow to make 255.
    record.append(QByteArray(RESERVED_SIZE_ - record.size(), '$'));
    const bool written = file.write(record) == record.size() && file.flush();
    file.close();
    return written;
}

} // namespace core
} // namespace qx
