/*
 * Sorts file names into types by their extension, finds an icon for a type and writes byte counts
 * as short sizes. A name goes through getExt and getExtType to a type, and from there through
 * getIconFromFileType to resourceIcon, which keeps the icons it made until the application object
 * goes. Sizes go through getFormattedFileSize, which picks a unit number, to
 * getConvertedSizeWithUnit, which adds the translated unit.
 */
#include "core/FileUtils.h"

#include "core/AppActionController.h"

#include <QCoreApplication>
#include <QHash>

namespace qx {
namespace core {

// Entries in these lists stand without the dot; their case does not matter, as hasExt ignores it.
const QStringList FileUtils::TEXT_DOC = {"doc", "dot", "rtf", "txt", "pdf",  "docx", "dotx", "mht", "htm", "html",
                                         "sdw", "wpg", "vor", "odt", "sxw", "ott",  "stw",  "wpd", "tex", "text"};
const QStringList FileUtils::SPREADSHEETS = {"xls", "xlt", "xltx", "xlsx", "csv", "qpw",
                                             "sdc", "ods", "sxc",  "ots",  "stc"};
const QStringList FileUtils::PRESENTATION = {"ppt", "pot", "pptx", "cmx", "sdd", "sda", "odg",
                                             "odp", "sxi", "otp",  "sti", "pps", "ppsx", "shw"};
const QStringList FileUtils::VIDEO = {"avi", "divx", "mpeg", "mpg", "wmv", "mkv",
                                      "asf", "3gp",  "ogm",  "rmvb", "mov", "mp4"};
const QStringList FileUtils::PHOTOS = {"jpg", "jpeg", "ai",  "bmp", "gif", "tif", "tiff", "raw",
                                       "png", "psp",  "psd", "xcf", "svg", "cdr", "eps"};
const QStringList FileUtils::MUSIC = {"mp3", "wma", "wav", "ac3",  "ram", "rm",  "m3u",
                                      "ogg", "aac", "aiff", "mid", "flac", "aif", "ra"};
const QStringList FileUtils::ARCHIVE = {"Gzip", "Tar", "gz", "z", "jar", "war", "zip",
                                        "rar",  "ace", "ice", "7z", "tgz", "bz"};

namespace {

const char* const kUnknownIcon = ":/res/images/unknown.png";

// The index is the unit number that getFormattedFileSize returns, 0 to 3.
const char* const kUnitKeys[] = {"QT_BACKUP_BCKP_G_B", "QT_BACKUP_BCKP_G_KB", "QT_BACKUP_BCKP_G_MB",
                                 "QT_BACKUP_BCKP_G_GB"};

} // namespace

bool FileUtils::hasExt(const QString& ext, const QStringList& list)
{
    return list.contains(ext, Qt::CaseInsensitive);
}

// The path is cut off first, so a dot in a folder name does not count: "a.b/file" gives nothing,
// "x.tar.gz" gives "gz" and ".profile" gives "profile".
QString FileUtils::getExt(const QString& fileName)
{
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

EFileType FileUtils::getExtType(const QString& fileName)
{
    const QString ext = getExt(fileName);
    if (ext.isEmpty())
        return UNKNOWN_TYPE;
    // Indexed by the enum value: the order here must be that of EFileType from TEXT_DOC_TYPE,
    // which has to be 0, to ARCHIVE_TYPE. The first list that holds the extension wins.
    const QStringList* const lists[] = {&TEXT_DOC, &SPREADSHEETS, &PRESENTATION, &VIDEO,
                                        &PHOTOS,   &MUSIC,        &ARCHIVE};
    for (int type = TEXT_DOC_TYPE; type <= ARCHIVE_TYPE; ++type) {
        if (hasExt(ext, *lists[type]))
            return static_cast<EFileType>(type);
    }
    return UNKNOWN_TYPE;
}

QIcon FileUtils::getIconFromFileType(EFileType type)
{
    switch (type) {
    case TEXT_DOC_TYPE: return resourceIcon(QStringLiteral(":/res/images/document.png"));
    case SPREADSHEETS_TYPE: return resourceIcon(QStringLiteral(":/res/images/spread.png"));
    case PRESENTATION_TYPE: return resourceIcon(QStringLiteral(":/res/images/presentation.png"));
    case VIDEO_TYPE: return resourceIcon(QStringLiteral(":/res/images/video.png"));
    case PHOTOS_TYPE: return resourceIcon(QStringLiteral(":/res/images/picture.png"));
    case MUSIC_TYPE: return resourceIcon(QStringLiteral(":/res/images/music.png"));
    case FOLDER_TYPE: return resourceIcon(QStringLiteral(":/res/images/folder_blu.png"));
    // ARCHIVE_TYPE has no case above and ends here with the unknown types.
    default: return resourceIcon(QLatin1String(kUnknownIcon));
    }
}

namespace {

QHash<QString, QIcon>& resourceIcons()
{
    static QHash<QString, QIcon> icons;
    return icons;
}

// True while the clean-up is registered, so that it is registered once per application object.
bool s_resourceIconsRelease = false;

// Icons hold pixmaps: they go with the application object.
void releaseResourceIcons()
{
    resourceIcons().clear();
    // Lets a later application object in the same process register the clean-up anew.
    s_resourceIconsRelease = false;
}

} // namespace

QIcon FileUtils::resourceIcon(const QString& path)
{
    QHash<QString, QIcon>& icons = resourceIcons();
    const auto known = icons.constFind(path);
    if (known != icons.constEnd())
        return known.value();
    if (!s_resourceIconsRelease) {
        qAddPostRoutine(&releaseResourceIcons);
        s_resourceIconsRelease = true;
    }
    return icons.insert(path, QIcon(path)).value();
}

QIcon FileUtils::getIconFromFileExtension(const QString& fileName)
{
    return getIconFromFileType(getExtType(fileName));
}

// Divides by 1024 and takes the largest unit that reaches 1: "1536" gives "1.5" with 1, while
// "500" stays "500" with 0. Text that is not a number counts as 0 and comes back unchanged. Past
// the last unit the number just grows, as in "2048.0" with 3.
QPair<QString, int> FileUtils::getFormattedFileSize(const QString& bytes)
{
    const double count = bytes.toDouble(); // 0 when not a number
    const double kilo = count / 1024;
    const double mega = kilo / 1024;
    const double giga = mega / 1024;
    if (giga >= 1.0)
        return qMakePair(QString::number(giga, 'f', 1), 3);
    if (mega >= 1.0)
        return qMakePair(QString::number(mega, 'f', 1), 2);
    if (kilo >= 1.0)
        return qMakePair(QString::number(kilo, 'f', 1), 1);
    return qMakePair(bytes, 0);
}

QString FileUtils::getConvertedSizeWithUnit(const QString& bytes, bool withSpace)
{
    // An empty size gives an empty text instead of a bare unit.
    if (bytes.isEmpty())
        return QString();
    const QPair<QString, int> size = getFormattedFileSize(bytes);
    QString text = size.first;
    if (withSpace)
        text += QLatin1Char(' ');
    // Keeps the index inside kUnitKeys.
    if (size.second >= 0 && size.second <= 3)
        text += AppActionController::translate(QLatin1String(kUnitKeys[size.second]));
    return text;
}

} // namespace core
} // namespace qx
