#pragma once
// File families by extension, their icons, and sizes written short with a
// unit. Static operations over lists built by the program's static
// initialisation, before main; nothing changes afterwards, so any thread may
// classify (the icons are the GUI thread's). The unit texts go through
// AppActionController::translate.

#include <QIcon>
#include <QPair>
#include <QString>
#include <QStringList>

namespace qx {
namespace core {

enum EFileType {
    TEXT_DOC_TYPE = 0,
    SPREADSHEETS_TYPE = 1,
    PRESENTATION_TYPE = 2,
    VIDEO_TYPE = 3,
    PHOTOS_TYPE = 4,
    MUSIC_TYPE = 5,
    ARCHIVE_TYPE = 6,
    FOLDER_TYPE = 7, // never given by an extension; callers ask for its icon
    UNKNOWN_TYPE = 8
};

class FileUtils {
  public:
    // Extensions without the dot, compared without regard to case.
    static const QStringList TEXT_DOC;
    static const QStringList SPREADSHEETS;
    static const QStringList PRESENTATION;
    static const QStringList VIDEO;
    static const QStringList PHOTOS;
    static const QStringList MUSIC;
    static const QStringList ARCHIVE;

    static bool hasExt(const QString& ext, const QStringList& list);
    // The text after the last dot of the name's last path component; empty
    // when that component has no dot.
    static QString getExt(const QString& fileName);
    // The first list holding the extension, in the order of the values;
    // UNKNOWN_TYPE for no extension or one that no list holds.
    static EFileType getExtType(const QString& fileName);
    // Archives and unknown values share the icon of unknown files.
    static QIcon getIconFromFileType(EFileType type);
    static QIcon getIconFromFileExtension(const QString& fileName);
    // The icon of a picture of the program's resources, read and decoded
    // once per application object (a QIcon made from a file decodes it
    // again each time, and a view asks a row's icon whenever it measures the
    // row); released with the application object. The GUI thread only.
    static QIcon resourceIcon(const QString& path);
    // A byte count given as decimal text, written with one decimal in the
    // largest unit (index 1 kilobytes, 2 megabytes, 3 gigabytes) in which it
    // is at least 1; below one kilobyte, or not a number, the text as given
    // with index 0 (bytes).
    static QPair<QString, int> getFormattedFileSize(const QString& bytes);
    // That text, a space when asked, and the translated unit; empty for an
    // empty text.
    static QString getConvertedSizeWithUnit(const QString& bytes, bool withSpace);

  private:
    FileUtils() = delete;
};

} // namespace core
} // namespace qx
