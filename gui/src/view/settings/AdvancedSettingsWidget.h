#pragma once
// The backup settings panel of one profile: which folders (a checkable
// folder tree), which file families, the size and date filters, revisions,
// verification, live backup, backup at start-up and the online size filter.
// Every edit goes at once into the profile's options model (the panel keeps
// no copy to undo from; cancelling is its window's affair) and starts a new
// size estimate, which the panel shows against the free space of the
// install folder's drive (a LOCAL rule) or the online account's total space
// (an ONLINE rule).
//
// The widget tree is the designer form Ui::AdvancedSettingsWidget, built on
// the panel at construction and kept for its life. The edition style sheets
// select its widgets by object name, so the names stay as the form spells
// them (requierementSpaceLabel, Videoframe, expresIconButton and
// horizontalLayout_121 included). setupForm builds the bare form on a
// widget of the caller.
//
// Its promises:
// - The variant: local after construction (also when the options have no
//   current rule, in which case no edit writes anything); updateTabList
//   switches between the local variant (the files and settings pages, the
//   size bar) and the online one (the files page with the online size
//   filter, the estimate as text). The folder tree's source is chosen once,
//   from the rule current at construction. slot_localize writes the texts
//   of the variant shown.
// - Copying the model into the widgets (on the options' signal_optionsLoaded
//   and signal_optionsUpdated) writes nothing back: the 26 widget
//   connections are cut meanwhile.
// - A check box of the folder tree: the tree asked the engine and refreshed
//   its rows; the panel writes its widgets into the model as for any edit,
//   and the copy back that this causes leaves the tree as it is (once per
//   click). Any other copy refreshes the tree from its root.
// - An edit writes only what the user touched: a stored size, day count or
//   revision count that the controls cannot show (2,000,000 bytes, 3 days,
//   20 revisions) is written back as stored while its control keeps the
//   position the refresh gave it. Every edit switches automatic online
//   backup on and drops a mail rule.
// - signal_nextStepAllowed: after each local estimate, true when the rule
//   includes a folder and the estimate fits in the free space, otherwise the
//   edition's isLocalBackupOptional; sent when it differs from what this
//   panel sent last, and always the first time. At the end of the tree's
//   first read the same value is sent without that check. Online rules send
//   none.
// - Online estimate: red texts from the account's total space on (a total
//   of 0, unknown, counts as no limit); the quota warning then comes once
//   per estimate the panel starts, and the estimate is stopped.
// - The dynamic property "color" ("normal", "red") of the bar and of the
//   online texts; a change re-polishes the widget so that the sheet sees it.
// - The account panel and the space bar come from the online account views
//   (controller::FlowDialogs makers); without them the panel has neither.
// - The mail tab (only in an edition offering mail backup) mirrors the
//   process-wide SyncMailOptionsModel both ways; the automatic choice of a
//   mail program happens once per process, at the first initialisation that
//   finds one.
//
// Threads: the GUI thread only. slot_updateSizeEstimation asks the engine
// for the drive's free space directly (a blocking call) on each local
// estimate, and shows the quota warning modally.

#include "model/SyncMailOptionsModel.h"
#include "model/SyncRule.h"
#include "view/WidgetLocation.h"

#include <QSharedPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class AdvancedSettingsWidget;
}

namespace qx {
namespace model {
class BackupOptionsModel;
class BackupProfileModel;
class NeedSyncModel;
class OptionFolderTreeModelBackup;
} // namespace model

namespace view {

class BackupManagerOptionInstall;
class CalendarWidget;
class SelectDefaultProfileWidget;
class TreeViewWidget;

class AdvancedSettingsWidget : public QWidget {
    Q_OBJECT

  public:
    // The profile whose options the panel edits (never empty), the parent,
    // and whether the panel sits in a settings window of its own.
    AdvancedSettingsWidget(QSharedPointer<model::BackupProfileModel> profile, QWidget* parent,
                           bool inPopupWindow);
    ~AdvancedSettingsWidget() override;

    // The form alone, on `target` (which takes its name and size).
    static void setupForm(QWidget* target);

    // LOCAL: the local variant; any other value: the online one.
    void updateTabList(model::SyncRuleLocation location);
    void setOnlineOptionFrameVisible(bool visible);
    void removeOnlineMainOption();
    void setLogOutWidgetLocation(WidgetLocation location);
    // Every edit that calls for a new backup raises the model's flag.
    void registreNeedSyncModel(const model::NeedSyncModel& model) const;
    // The window closes (Apply or Cancel): the estimate stops, the online
    // controller hears that no settings panel is open, and the options go
    // back to their LOCAL rule.
    void onAdvancedSettingClose();
    // The window shows the panel again after a close: estimates count again.
    void reopen();
    bool isClosed() const { return closed_; }
    void uiConnect();
    void uiDisconnect();

    // The mail tab.
    void setItemTypes();
    void mailerConnect();
    void mailerDisconnect();
    void updateInterface(const QString& source);
    void disableMailerSelection();
    // Arms the automatic choice of a mail program again (tests).
    static void resetMailerChoiceForTesting();

    QSharedPointer<model::BackupProfileModel> profile() const { return profileModel_; }
    bool isInPopupWindow() const { return inPopupWindow_; }
    bool isOnlineMode() const { return onlineMode_; }
    QSharedPointer<model::OptionFolderTreeModelBackup> treeModel() const { return treeModel_; }
    TreeViewWidget* treeView() const { return treeView_; }
    CalendarWidget* calendarField() const { return calendarField_.data(); }
    QWidget* accountPanel() const { return logOutWidget_; }
    QWidget* spaceBar() const { return spaceWidget_; }

  signals:
    void signal_languageChanged();
    // Declared for the panel's hosts; never emitted.
    void signal_optionsModified();
    void signal_saveAdvancedOptions();
    void signal_nextStepAllowed(bool allowed);
    void signal_onlineLogout();

  public slots:
    void slot_localize();
    void slot_updateModel();

  private slots:
    void slot_SizeFilterValueChanged(int value);
    void slot_manageOtherFileTypeEdit(bool);
    void slot_updateOptions();
    void slot_checkAllFiles(bool allFiles);
    void slot_updateSizeEstimation();
    void slot_dateFilterSliderValueChanged(int pValue);
    void slot_liveBackupChecked(bool live);
    void slot_dateFilerCalendarChanged();
    void slot_onlineLogout();
    void slot_updateOnlineSpace();
    void slot_InitAllFolderEnded();
    void slot_changeMailer();
    void slot_setMailOptions(qx::model::SMOM_changed_t);
    void slot_changeSources(int);
    void slot_initializeMailer();
    void slot_folderChecked();

  private:
    // What a refresh put into the controls whose stored value they may not
    // show, and that stored value.
    struct Shown {
        bool valid = false;
        int sizePosition = 0;
        int onlineSizePosition = 0;
        int dayPosition = 0;
        int revisions = 0;
        QString storedSize;
        QString storedDays;
        unsigned storedRevisions = 0;
    };

    void connectWidgets(bool connectThem);
    void connectMailer(bool connectThem);
    void startEstimate();
    void localizeVariant();
    void localSizeEstimation();
    void onlineSizeEstimation();
    bool nextStepAllowed() const;
    void warnQuotaExceeded();

    std::unique_ptr<Ui::AdvancedSettingsWidget> uiForm_;
    QSharedPointer<model::BackupProfileModel> profileModel_;
    QSharedPointer<model::BackupOptionsModel> optionsModel_;
    QSharedPointer<model::SyncMailOptionsModel> mailOptionsModel_;
    QStringList sizeValues_;
    QStringList sizeLabels_;
    QStringList dayValues_;
    QStringList dayLabels_;
    int sizeIndex_ = 0;
    int onlineSizeIndex_ = 0;
    int dayIndex_ = 0;
    bool firstRefresh_ = true;
    // A click of the tree's check box is being written: the tree is current.
    bool treeRefreshed_ = false;
    bool sizeFits_ = true;
    bool targetsIncluded_ = true;
    bool inPopupWindow_;
    bool onlineMode_ = false;
    QSharedPointer<CalendarWidget> calendarField_;
    TreeViewWidget* treeView_ = nullptr;
    QSharedPointer<model::OptionFolderTreeModelBackup> treeModel_;
    QWidget* onlineAccountPage_ = nullptr;
    QWidget* settingsPage_ = nullptr;
    BackupManagerOptionInstall* managerInstallWidget_ = nullptr;
    SelectDefaultProfileWidget* defaultProfileWidget_ = nullptr;
    QWidget* logOutWidget_ = nullptr;
    QWidget* spaceWidget_ = nullptr;
    std::function<void(int)> setLogOutLocation_;
    std::function<void(qint64, qint64)> updateSpaceBar_;

    Shown shown_;
    // What this panel last sent with signal_nextStepAllowed after an
    // estimate; none before the first.
    int lastNextStepAllowed_ = -1;
    // The quota warning of the estimate the panel started last was shown.
    bool quotaWarned_ = false;
    // Closed by its window (onAdvancedSettingClose): no estimate starts, and
    // the results of one that was under way are ignored, so no message of a
    // closed window appears.
    bool closed_ = false;
};

} // namespace view
} // namespace qx
