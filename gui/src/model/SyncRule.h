#pragma once
// One backup rule as the settings panel edits it: what it backs up (files,
// or a mail program's data), where to (the backup device or the online
// storage), which folders (its targets) and which files of them (file
// families, custom extensions, size and date filters).
//
// Reading (setData) takes the "target" and "filter" elements of a document
// holding the rule's "syncRule" element, at any depth, and keeps deep copies
// of them in a document of the rule's own: a caller's document may change or
// go away afterwards. Targets are carried unread and written back unchanged.
// Filters become flags and values: "EXTENSION" (some files; its extensions
// are split into the seven families and custom extensions), "MIN_DATE"
// (absolute date), "MAX_AGE" (relative date), "MAX_SIZE" (size); other types
// are dropped. A family counts as chosen when its extensions are found in
// the text (a substring hit counts, without regard to case: "htm" is found
// in "html", and the engine writes extensions in lower case) for at least
// the integer part of 0.8 n of its n extensions; the found ones leave the
// text as whole entries, and what is left becomes the custom extensions.
// A MAILER rule reads nothing.
//
// Writing (toXML) gives a new document whose one child is
// <syncRule type location>, holding for a FILE rule <targets> (the carried
// elements) and <filters>: "EXTENSION" unless all files are chosen (the
// chosen families' extensions, then the custom extensions each followed by
// a comma when other files are on; an empty text when nothing is chosen),
// then "MAX_SIZE", "MIN_DATE", "MAX_AGE" when on. Values are carried as the
// views wrote them (bytes, days, "yyyyMMdd"), never checked.
//
// Every writer emits signal_changed() unless emission is suspended:
// desactiveChangeSignalEmission() suspends once more, and
// reactivateChangeSignalEmission(emit) undoes one suspension, then emits
// once when none is left and emit is true.
//
// Copies (constructor and assignment) travel through the written form: the
// flags are read again from it, so custom extensions making up 80 % of a
// family come back as that family. An assignment keeps the rule's own type
// and location, and nothing of its previous filters and extensions.
//
// Threads: the GUI thread only.

#include "core/FileUtils.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace qx {
namespace model {

// Fixed types: a value outside the named ones stays defined (FILE, LOCAL).
enum SyncRuleType : int { FILE = 1, MAILER = 2 };

enum SyncRuleLocation : int { LOCAL = 1, ONLINE = 2 };

class SyncRule : public QObject {
    Q_OBJECT

  public:
    SyncRule(SyncRuleLocation location, SyncRuleType type);
    SyncRule(const SyncRule& other);
    SyncRule& operator=(const SyncRule& other);
    ~SyncRule() override;

    SyncRuleLocation getLocation() const { return location_; }
    SyncRuleType getType() const { return type_; }

    bool isDocSelected() const { return doc_; }
    bool isSpreadSheetSelected() const { return spreadSheet_; }
    bool isPresentationSelected() const { return presentation_; }
    bool isVideoSelected() const { return video_; }
    bool isPhotosSelected() const { return photos_; }
    bool isMusicSelected() const { return music_; }
    bool isArchiveSelected() const { return archive_; }
    bool isMailerSelected() const { return mailer_; }
    bool isOtherFilesSelected() const { return otherFiles_; }
    bool isAllFilesSelected() const { return allFiles_; }
    bool isSomeFilesSelected() const { return someFiles_; }
    bool isSizeFilterSelected() const { return sizeFilter_; }
    bool isRelativeDateFilterSelected() const { return relativeDateFilter_; }
    bool isAbsoluteDateFilterSelected() const { return absoluteDateFilter_; }
    QString getSizeFilter() const { return size_; }
    QString getRelativeDateFilter() const { return relativeDate_; }
    QString getAbsoluteDateFilter() const { return absoluteDate_; }
    // The carried "target" elements, in order, in the rule's own document.
    // A later setTargets does not change a list handed out before.
    QDomNodeList getTargets() const { return targets_; }
    // True when the rule holds a target element, whatever it says.
    bool hasTargetsIncluded() const { return targets_.count() > 0; }
    // The custom extensions joined with ",".
    QString getOtherFiles() const { return customExtensions_.join(QLatin1Char(',')); }
    // The family's extensions joined with ","; empty for another value.
    static QString getStringFromList(core::EFileType family);

    void setDocSelected(bool on);
    void setSpreadSheetSelected(bool on);
    void setPresentationSelected(bool on);
    void setVideoSelected(bool on);
    void setPhotosSelected(bool on);
    void setMusicSelected(bool on);
    void setArchiveSelected(bool on);
    void setMailerSelected(bool on);
    void setOtherFilesSelected(bool on);
    // Neither touches the other flag nor the families.
    void setAllFilesSelected(bool on);
    void setSomeFilesSelected(bool on);
    // The value is kept also when the filter is switched off.
    void setSizeFilter(bool on, const QString& bytes);
    void setRelativeDateFilter(bool on, const QString& days);
    void setAbsoluteDateFilter(bool on, const QString& day);
    // Deep copies of the list's elements replace the targets.
    void setTargets(const QDomNodeList& targets);
    // Replaces the custom extensions.
    void addCustomFileExtension(const QStringList& extensions);
    // Sets or clears a family's flag; another value changes nothing but
    // still emits.
    void addFileExtension(core::EFileType family);
    void removeFileExtension(core::EFileType family);

    void desactiveChangeSignalEmission();
    void reactivateChangeSignalEmission(bool emitChange);

    // Takes the targets and filters of the document's rule (see above).
    void setData(const QDomDocument& document);
    QDomDocument toXML() const;

    // Steps of setData: the flags and values from the kept filters, and
    // whether a family counts as chosen in the extension text (removing its
    // extensions from the text when it does).
    void initFilters();
    bool isElementTypeSynced(const QStringList& family);

  signals:
    void signal_changed();

  private:
    void changed();
    void serializeFilters(QDomElement& filters) const;
    // A fresh holder of that name in the rule's document, replacing the
    // previous one, filled with deep copies of the elements; its children.
    QDomNodeList keepCopies(const QString& holderName, const QList<QDomElement>& elements);
    bool* familyFlag(core::EFileType family);

    SyncRuleLocation location_;
    SyncRuleType type_;
    QDomDocument document_;
    QDomNodeList targets_;
    QDomNodeList filters_;
    bool doc_ = false;
    bool spreadSheet_ = false;
    bool presentation_ = false;
    bool video_ = false;
    bool photos_ = false;
    bool music_ = false;
    bool archive_ = false;
    bool mailer_ = false;
    bool otherFiles_ = false;
    bool allFiles_ = false;
    bool someFiles_ = false;
    bool sizeFilter_ = false;
    bool relativeDateFilter_ = false;
    bool absoluteDateFilter_ = false;
    QString absoluteDate_;
    QString relativeDate_;
    QString size_;
    QString extensionText_;
    QStringList customExtensions_;
    quint16 suppressed_ = 0;
};

// "ONLINE" for ONLINE, else "LOCAL"; "MAILER" for MAILER, else "FILE".
QString location2String(SyncRuleLocation location);
QString type2String(SyncRuleType type);
// ONLINE only for exactly "ONLINE", MAILER only for exactly "MAILER".
SyncRuleLocation string2Location(const QString& text);
SyncRuleType string2Type(const QString& text);

} // namespace model
} // namespace qx
