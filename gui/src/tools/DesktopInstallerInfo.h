#pragma once
// The interface language an installer recorded in a file, as one of the
// program's language codes. The file holds a Windows language identifier in
// decimal ("1036"); LANG_MAP turns the 21 known identifiers into codes.
//
// LANG_MAP is process-wide, filled by the first constructor that finds it
// empty and kept until the process ends. GUI thread only: nothing is locked.

#include <QFileInfo>
#include <QMap>
#include <QString>

namespace qx {
namespace tools {

class DesktopInstallerInfo {
  public:
    static QMap<QString, QString> LANG_MAP;

    DesktopInstallerInfo();
    explicit DesktopInstallerInfo(const QFileInfo& file);

    // Reads the identifier from the file (the whole file, as 8-bit
    // characters up to the first zero byte, trimmed). A file that is not a
    // regular file, or cannot be read, changes nothing; an identifier that
    // LANG_MAP does not know gives the empty code.
    void setFile(const QFileInfo& file);
    // The code found; empty until a file gives one.
    QString getLanguage() const { return language_; }

  private:
    static void fillLanguageMap();

    QString language_;
};

} // namespace tools
} // namespace qx
