#pragma once
// A key's value in an INI settings file as it lies on disk: QSettings
// would answer from its process-wide cache, which a write within the same
// second as an earlier read may leave stale. "(no file)" without the file,
// "(absent)" without the key.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vaulttest {

inline QString storedSetting(const QString& file, const QString& key)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("(no file)");
    const QByteArray prefix = key.toUtf8() + '=';
    for (const QByteArray& line : in.readAll().split('\n'))
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size())).trimmed();
    return QStringLiteral("(absent)");
}

} // namespace vaulttest
