#pragma once
// The options of the backup of a mail program's data: the mail programs
// (sources: "outlook", "outlook_express", "windows_mail", "exchange"; the
// empty text for none) found and the one chosen, the kinds of items it
// delivers (bits: mail 2, contact 4, note 32, calendar 64, task 128, post
// 16384) and those chosen, the mail and calendar filters, and an Outlook Web
// Access account. No edition of this program has a mail controller, so the
// requests through the action controller fill nothing and the model keeps
// what the views set.
//
// Announcements: a change of the choice emits signal_modelChanged(v) then
// signal_modelUpdated(v) (v says what changed), unless a batch is open, and
// always tells the mail rule (reactivateChangeSignalEmission(true)), which
// the size estimator model watches. A kind that the source does not support
// stays not chosen. beginUpdate opens a batch (they nest); endUpdate closes
// one, and when none is left (a stray one included) emits
// signal_modelUpdated(SMOM_ALL) once and resets the depth to 0. The filters,
// the OWA flags and the available sources are stored without a signal.
//
// Connections: signal_modelChanged and signal_modelUpdated have a default
// argument (SMOM_ALL): connect them by member-function pointer
// (&SyncMailOptionsModel::signal_modelUpdated); emitting them without an
// argument reaches such receivers with SMOM_ALL. signal_getMailerFolders and
// signal_isFolderSelected hand out references that the receiver fills
// during the emission: connect them directly (same thread).
//
// Threads: the GUI thread only.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace qx {
namespace core {
class IActionController;
}

namespace model {

class SyncRule;

enum SMOM_changed_t {
    SMOM_SOURCE = 0,
    SMOM_MAIL = 1,
    SMOM_CONTACT = 2,
    SMOM_CALENDAR = 3,
    SMOM_TASK = 4,
    SMOM_NOTE = 5,
    SMOM_POST = 6,
    SMOM_OWA = 7,
    SMOM_CANCEL = 8,
    SMOM_ALL = 9
};

// One folder of a mail program.
struct MailerFolderItem {
    QString id;
    QString parentId;
    QString name;
    QString childType;
};

// The tree of a mail program's folders, which a mail controller supplies.
class EmailOptionTreeModel {
  public:
    virtual ~EmailOptionTreeModel() = default;
    virtual void stopAction() = 0;
};

class SyncMailOptionsModel : public QObject {
    Q_OBJECT

  public:
    enum ItemKind : unsigned long {
        KIND_MAIL = 2,
        KIND_CONTACT = 4,
        KIND_NOTE = 32,
        KIND_CALENDAR = 64,
        KIND_TASK = 128,
        KIND_POST = 16384
    };

    SyncMailOptionsModel();
    ~SyncMailOptionsModel() override;

    // The text key that names a source ("QT_SYNC_IHM_TASK_NONE" for none
    // or an unknown one).
    static QString getSourceTag(QString source);

    void syncMail(bool on);
    void syncContact(bool on);
    void syncCalendar(bool on);
    void syncTask(bool on);
    void syncNote(bool on);
    void syncPost(bool on);
    // The sync operation of that kind (none for another value), then the
    // mail rule is told once more.
    void syncItemType(unsigned long kind, bool on);
    void setMailDateFilter(int value);
    void setMailSizeFilter(int value);
    void setCalendarDateFilter(int value);
    void setSupportedItems(int kinds);
    // Stores the source, then asks the controller for its supported and
    // chosen kinds within one batch.
    void setSelectedSource(const QString& source);
    void setOWAConfig(QString mail, QString server, QString login, QString password, int port);
    void cancelModifications();
    void forceSave();
    void setMailDateFiltered(bool on) { mailDateFiltered_ = on; }
    void setMailSizeFiltered(bool on) { mailSizeFiltered_ = on; }
    void setCalendarDateFiltered(bool on) { calendarDateFiltered_ = on; }
    void setOwaConfigOk(bool ok) { owaConfigOk_ = ok; }
    void setOWAThroughOutlook(bool on) { owaThroughOutlook_ = on; }
    void addAvailableSource(const QString& source) { availableSources_ << source; }
    void clearAvailableSource() { availableSources_.clear(); }
    void setTreeModel(QSharedPointer<EmailOptionTreeModel> tree) { treeModel_ = tree; }
    void stopAction();
    QList<MailerFolderItem> getFolders();
    bool isFolderSelected(QString first, QString second);
    void setFolderSelected(QString first, QString second, bool selected);
    void beginUpdate();
    void endUpdate();
    // Fills the model through the controller: the available sources, then
    // (when there are some) the chosen source, set again when it is one of
    // "outlook", "outlook_express", "windows_mail" or none, and then
    // signal_modelInitialized.
    void initializeData();

    bool isMailSupported() const { return (supported_ & KIND_MAIL) != 0; }
    bool isContactSupported() const { return (supported_ & KIND_CONTACT) != 0; }
    bool isCalendarSupported() const { return (supported_ & KIND_CALENDAR) != 0; }
    bool isTaskSupported() const { return (supported_ & KIND_TASK) != 0; }
    bool isNoteSupported() const { return (supported_ & KIND_NOTE) != 0; }
    bool isPostSupported() const { return (supported_ & KIND_POST) != 0; }
    bool isMailToSync() const { return mail_; }
    bool isContactToSync() const { return contact_; }
    bool isCalendarToSync() const { return calendar_; }
    bool isTaskToSync() const { return task_; }
    bool isNoteToSync() const { return note_; }
    bool isPostToSync() const { return post_; }
    bool isItemTypeToSync(unsigned long kind) const;
    int getMailDateFilter() const { return mailDateFilter_; }
    int getMailSizeFilter() const { return mailSizeFilter_; }
    int getCalendarDateFilter() const { return calendarDateFilter_; }
    bool isMailDateFiltered() const { return mailDateFiltered_; }
    bool isMailSizeFiltered() const { return mailSizeFiltered_; }
    bool isCalendarDateFiltered() const { return calendarDateFiltered_; }
    QString getSelectedSource() const { return selectedSource_; }
    QStringList getAvailableSource() const { return availableSources_; }
    QString getOWAMail() const { return owaMail_; }
    QString getOWAServer() const { return owaServer_; }
    QString getOWALogin() const { return owaLogin_; }
    QString getOWAPass() const { return owaPassword_; }
    int getOWAPort() const { return owaPort_; }
    bool getOwaConfigOk() const { return owaConfigOk_; }
    bool isOWAThroughOutlook() const { return owaThroughOutlook_; }
    // The rule that stands for the mail backup in the size estimate.
    QSharedPointer<SyncRule> getMailRule() const { return mailRule_; }

  signals:
    void signal_modelChanged(qx::model::SMOM_changed_t changed = SMOM_ALL);
    void signal_modelUpdated(qx::model::SMOM_changed_t changed = SMOM_ALL);
    void signal_modelInitialized();
    void signal_getMailerFolders(QList<qx::model::MailerFolderItem>& folders);
    void signal_isFolderSelected(QString first, QString second, bool& selected);
    void signal_setFolderSelected(QString first, QString second, bool selected);
    void signal_exchangeAdvanced(bool advanced);
    void signal_exchangeThroughOutlook();

  private:
    void announce(SMOM_changed_t changed);
    void tellRule();

    int depth_ = 0;
    QStringList availableSources_;
    QString selectedSource_;
    unsigned long supported_ = 0;
    bool mail_ = false;
    int mailDateFilter_ = 0;
    int mailSizeFilter_ = 0;
    bool contact_ = false;
    bool calendar_ = false;
    int calendarDateFilter_ = 0;
    bool task_ = false;
    bool note_ = false;
    bool post_ = false;
    bool mailDateFiltered_ = false;
    bool mailSizeFiltered_ = false;
    bool calendarDateFiltered_ = false;
    bool updating_ = false;
    bool owaThroughOutlook_ = false;
    QString owaMail_;
    QString owaServer_;
    QString owaLogin_;
    QString owaPassword_;
    int owaPort_ = 0;
    bool owaConfigOk_ = false;
    QSharedPointer<EmailOptionTreeModel> treeModel_;
    QSharedPointer<SyncRule> mailRule_;
    QSharedPointer<core::IActionController> controller_;
};

} // namespace model
} // namespace qx

Q_DECLARE_METATYPE(qx::model::SMOM_changed_t)
