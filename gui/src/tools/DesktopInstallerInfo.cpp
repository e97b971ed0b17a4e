/*
 * Turns a file's text into a language code by a table lookup. Both constructors fill the shared
 * table before anything is read, so setFile() can be called on an object at any time and as often
 * as wanted.
 */
#include "tools/DesktopInstallerInfo.h"

#include <QFile>

namespace qx {
namespace tools {

QMap<QString, QString> DesktopInstallerInfo::LANG_MAP;

DesktopInstallerInfo::DesktopInstallerInfo()
{
    fillLanguageMap();
}

DesktopInstallerInfo::DesktopInstallerInfo(const QFileInfo& file)
{
    fillLanguageMap();
    setFile(file);
}

void DesktopInstallerInfo::fillLanguageMap()
{
    if (!LANG_MAP.isEmpty())
        return;
    // Two identifiers may share a code (1033 and 2057 both give "EN"), so a code does not lead
    // back to one identifier.
    static const char* const entries[][2] = {
        {"1033", "EN"}, {"2057", "EN"}, {"1036", "FR"}, {"1040", "IT"}, {"1031", "GE"}, {"1034", "ES"},
        {"2052", "SC"}, {"1041", "JP"}, {"3076", "ZH"}, {"1028", "ZH"}, {"1025", "AR"}, {"1030", "DA"},
        {"1042", "KO"}, {"1049", "RU"}, {"2070", "PT"}, {"1043", "NL"}, {"1044", "NO"}, {"1045", "PL"},
        {"1053", "SV"}, {"1055", "TR"}, {"1029", "CS"},
    };
    for (const auto& entry : entries)
        LANG_MAP.insert(QLatin1String(entry[0]), QLatin1String(entry[1]));
}

void DesktopInstallerInfo::setFile(const QFileInfo& file)
{
    if (!file.isFile())
        return;
    QFile input(file.absoluteFilePath());
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QByteArray content = input.readAll();
    // As 8-bit characters, up to the first zero byte.
    const QString identifier = QString::fromLatin1(content.constData(), qstrnlen(content.constData(), content.size()))
                                   .trimmed();
    // A file holding "1036" and a line feed is trimmed to "1036" and gives "FR". An unknown
    // identifier overwrites an earlier code with the empty one, unlike the early returns above,
    // which keep it.
    language_ = LANG_MAP.value(identifier);
}

} // namespace tools
} // namespace qx
