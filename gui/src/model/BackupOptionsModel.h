#pragma once
// The backup options of one profile as the settings panel shows and edits
// them: the profile's rules with one current rule on which every choice of
// the panel acts, the mail rule while mail programs are chosen, the engine
// settings, the device and estimate figures, the tutorial flag and the
// campaign blacklist, and the option elements of the profile document that
// the program carries for the engine.
//
// Reading: the profile parser hands over the "mainHost", "gui", "marketing"
// and "engine" children of the profile's "options" element (a null element
// for a missing one) and adds the rules. The model keeps deep copies of the
// four elements in a document of its own; everything in them that it does
// not own is written back unchanged. Writing: toXML(owner) makes the
// "options" element with mainHost, gui, marketing, engine (each only when
// it was given) and syncRules, in this order.
//
// Rules: at most one per type and location in the list, in the order added.
// The current rule may be empty (before a first rule, after removing the
// last one): then the choices on it do nothing and its readers answer false
// or empty. Copies are deep: the copy's rules, current rule and mail rule
// are its own, its current rule being the copy of the source's current one.
//
// Size requests go to the backup action controller of the moment
// (BackupActionController::getInstance at each request; none, nothing
// happens); its answers come back through updateSizeEstimated,
// setDeviceCapacity and setDeviceFreeSpace.
//
// The operations the editions' presets call are virtual so that a subclass
// can stand in for the model.
//
// Threads: the GUI thread only.

#include "model/SyncRule.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {

class BackupOptionsModel : public QObject {
    Q_OBJECT

  public:
    explicit BackupOptionsModel(QObject* parent = nullptr);
    BackupOptionsModel(const BackupOptionsModel& other);
    ~BackupOptionsModel() override;

    // --- Plain options (no signal).
    void setSetupDone(bool done) { setupDone_ = done; }
    bool isSetupDone() const { return setupDone_; }
    // Switching live backup on also sets backup at start.
    virtual void setLiveBackup(bool live);
    bool isLiveBackup() const { return liveBackup_; }
    // Backup when the program starts.
    virtual void setAutoStartBackup(bool autoStart);
    bool isAutoStartBackup() const { return autoStartBackup_; }
    void setFileVerification(bool on) { fileVerification_ = on; }
    bool isFileVerificationActivated() const { return fileVerification_; }
    void setFileCheckAttemptNumber(unsigned attempts) { fileCheckAttempts_ = attempts; }
    unsigned getFileCheckAttemptNumber() const { return fileCheckAttempts_; }
    void setNbRevisionsToKeep(unsigned revisions) { revisionsToKeep_ = revisions; }
    unsigned getNbRevisionsToKeep() const { return revisionsToKeep_; }
    // Whole mebibytes.
    void setDeviceCapacity(quint64 capacity) { deviceCapacity_ = capacity; }
    quint64 getDeviceCapacity() const { return deviceCapacity_; }
    void setDeviceFreeSpace(quint64 freeSpace) { deviceFreeSpace_ = freeSpace; }
    quint64 getDeviceFreeSpace() const { return deviceFreeSpace_; }
    // Bytes.
    quint64 getDeviceSizeEstimated() const { return sizeEstimated_; }
    void setCurrentHostId(const QString& hostId) { currentHostId_ = hostId; }
    QString getCurrentHostId() const { return currentHostId_; }
    bool getShowTutorial() const { return showTutorial_; }
    // Also writes the marketing element's "tutorial" child, when it has one.
    void setShowTutorial(bool show);
    // Stores the estimate, then emits signal_sizeEstimatedUpdated.
    void updateSizeEstimated(quint64 bytes);
    // Emits signal_optionsUpdated.
    virtual void updateOptions();
    void setAutoStartOnlineBackup(bool) {}

    // --- Choices on the current rule.
    // On: text documents, music, photos, presentations, spreadsheets and
    // video (not archives), then all files; off clears only all files.
    virtual void selectAllFiles(bool select);
    virtual void selectDocumentFiles(bool select);
    virtual void selectPresentationFiles(bool select);
    virtual void selectSpreadSheetFiles(bool select);
    virtual void selectMusiqueFiles(bool select);
    virtual void selectVideoFiles(bool select);
    virtual void selectPhotosFiles(bool select);
    void selectOtherFiles(bool select);
    void selectSomeFiles(bool select);
    void selectAbsoluteDateFilter(bool on, const QString& day);
    void selectRelativeDateFilter(bool on, const QString& days);
    // The local pair for a LOCAL current rule, else the online pair.
    void selectSizeFilter(bool localOn, bool onlineOn, const QString& localBytes, const QString& onlineBytes);
    // The text split at commas, semicolons and blanks, each piece trimmed,
    // empty ones dropped, becomes the custom extensions. A piece holding
    // NUL or another control character refuses the whole text: false, and
    // nothing changes (the engine refuses such texts).
    bool setCustomFileExtension(const QString& text);
    // On: a new LOCAL MAILER rule becomes the mail rule; off: none. Then
    // the current rule's mail program flag.
    void selectMailerFiles(bool select);
    void setTargets(const QDomNodeList& targets);

    // --- Readers of the current rule.
    bool isDocumentSelected() const;
    bool isSpreadSheetSelected() const;
    bool isPresentationSelected() const;
    bool isVideoSelected() const;
    bool isPhotosSelected() const;
    bool isMusiqueSelected() const;
    bool isOtherFilesSelected() const;
    bool isSomeFilesSelected() const;
    bool isAllFilesSelected() const;
    bool isAbsoluteDateFilterSelected() const;
    bool isRelativeDateFilterSelected() const;
    bool isMailerSelected() const;
    bool hasTargetsIncluded() const;
    // Only for a LOCAL, respectively ONLINE, current rule.
    bool isSizeFilterSelected() const;
    bool isOnlineSizeFilterSelected() const;
    QString getAbsoluteDateFilter() const;
    QString getRelativeDateFilter() const;
    QString getSizeFilter() const;
    QString getOtherFiles() const;
    QDomNodeList getTargets() const;

    // --- Rules.
    QSharedPointer<SyncRule> getCurrentSyncRule() const { return currentRule_; }
    bool existSyncRule(SyncRuleType type, SyncRuleLocation location) const;
    // The first listed rule of that type and location, or empty.
    QSharedPointer<SyncRule> getSyncRule(SyncRuleType type, SyncRuleLocation location) const;
    // Appends the rule unless one of its type and location is listed; it
    // does not become current. An empty pointer is ignored.
    void addSyncRule(const QSharedPointer<SyncRule>& rule);
    // Removes that very rule when listed; the first listed rule (or none)
    // becomes current either way. Nothing for an empty pointer.
    void removeSyncRule(const QSharedPointer<SyncRule>& rule);
    // No rule and no current rule afterwards.
    void removeAllSyncRules();
    // The last listed non-MAILER rule of that location becomes current
    // (none listed: the current rule stays); signal_optionsLoaded when a
    // current rule exists afterwards.
    void selectSyncRuleLocation(SyncRuleLocation location);

    // --- Size requests.
    // An estimate of the current rules; `self` is the pointer that holds
    // this model.
    void startSizeEstimator(const QSharedPointer<BackupOptionsModel>& self, bool online);
    void StopSizeEstimator();
    // The capacity and free space of the install folder's drive.
    void updateDeviceCapacity();

    // --- The options document.
    void setHostOptions(const QDomElement& mainHost);
    void setGuiOptions(const QDomElement& gui);
    // Read: "tutorial"@"show".
    void setMarketingOptions(const QDomElement& marketing);
    // Read: "isSetupDone", "doLiveSync", "doSyncInStart" (true only for
    // "true"), "nbRevisionToKeep" (0 when no number); with a child
    // "fileverification", its "retry" and the edition's verification.
    void setEngineOptions(const QDomElement& engine);
    // The gui element's "version" ("2.7.00000" when missing) and
    // "language" (empty when missing).
    QString getVersion() const;
    void setVersion(const QString& version);
    QString getLanguageBackup() const;
    void setLanguageBackup(const QString& language);
    // True when the marketing element's "blacklist" has a "campaign" of
    // exactly that text; false for the empty id.
    bool isCampaignMarketingExcluded(const QString& id) const;
    // Appends a "campaign" to the blacklist; without a blacklist nothing is
    // kept.
    void addCampaignMarketingExclusion(const QString& id);
    // The "options" element, made by `owner` and not yet appended. Writes
    // the program's version and language into the gui element and the
    // engine settings into the engine element first.
    QDomElement toXML(QDomDocument owner);
    // <syncRules>: the listed rules, then the mail rule when there is one
    // and the current rule's mail program flag is on.
    QDomElement serializeSyncRules(QDomDocument owner) const;

  signals:
    void signal_optionsLoaded();
    void signal_optionsUpdated();
    void signal_sizeEstimatedUpdated();

  private:
    // A deep copy of the element in the model's own document; null stays
    // null.
    QDomElement keep(const QDomElement& element);

    QList<QSharedPointer<SyncRule>> rules_;
    QSharedPointer<SyncRule> currentRule_;
    QSharedPointer<SyncRule> mailRule_;
    QDomDocument document_;
    QDomElement gui_;
    QDomElement mainHost_;
    QDomElement engine_;
    QDomElement marketing_;
    QString currentHostId_;
    quint64 deviceCapacity_ = 0;
    quint64 deviceFreeSpace_ = 0;
    quint64 sizeEstimated_ = 0;
    unsigned revisionsToKeep_ = 0;
    unsigned fileCheckAttempts_ = 0;
    bool liveBackup_ = false;
    bool autoStartBackup_ = false;
    bool setupDone_ = false;
    bool fileVerification_ = false;
    bool showTutorial_ = true;
};

} // namespace model
} // namespace qx
