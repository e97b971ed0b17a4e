/*
 * Fills the settings form from a BackupOptionsModel and writes it back, with a size estimate
 * running alongside. A change by the user reaches slot_updateModel, which stores the whole form,
 * starts an estimate and calls updateOptions; the model's signals lead to slot_updateOptions,
 * which redraws the form with its own connections cut, so that the redraw is not taken for a
 * user's change. Estimates come in through slot_updateSizeEstimation and decide whether the next
 * step is allowed or a quota warning is due. updateTabList switches between the local and online
 * layouts, and closed_ keeps estimates from starting or being shown after the panel was closed.
 */
#include "view/settings/AdvancedSettingsWidget.h"

#include "ui_AdvancedSettingsWidget.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "controller/FlowDialogs.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/FileUtils.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/NeedSyncModel.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/TreeViewWidget.h"
#include "view/settings/BackupManagerOptionInstall.h"
#include "view/settings/CalendarWidget.h"
#include "view/settings/GraphicalCalendarDialog.h"
#include "view/settings/SelectDefaultProfileWidget.h"

#include <QDate>
#include <QPointer>
#include <QStyle>

namespace qx {
namespace view {

// Names the element type for the loops over mixed buttons: a bare brace list holding both
// QCheckBox and QRadioButton pointers would not deduce a common one.
typedef std::initializer_list<QAbstractButton*> Buttons;

namespace {

using core::AppActionController;

QString settingsText(const char* key)
{
    return AppActionController::translate(QString::fromLatin1(key));
}

// Sizes in bytes, as the strings the options model stores. A slider position is an index into this
// table and into kSizeLabels, so both need the same order and length. 512000 is 500 x 1024, and
// the last entry, labelled 1GB, is 1000 x 1048576.
const char* const kSizeValues[] = {"512000", "1048576", "10485760", "104857600", "1048576000"};
const char* const kSizeLabels[] = {
    "BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_500KB", "BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_1MB",
    "BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_10MB", "BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_100MB",
    "BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_1GB"};
// Ages in days, paired by index with kDayLabels in the same way: position 2 means "14" and the two
// weeks label.
const char* const kDayValues[] = {"1", "7", "14", "30", "90"};
const char* const kDayLabels[] = {"BCKP_ADVANCED_SETTINGS_PANEL_DATE_FILTER_ONE_DAY",
                                  "BCKP_ADVANCED_SETTINGS_PANEL_DATE_FILTER_ONE_WEEK",
                                  "BCKP_ADVANCED_SETTINGS_PANEL_DATE_FILTER_TWO_WEEKS",
                                  "BCKP_ADVANCED_SETTINGS_PANEL_DATE_FILTER_ONE_MONTH",
                                  "BCKP_ADVANCED_SETTINGS_PANEL_DATE_FILTER_THREE_MONTHS"};

// With keys set, the items are translated at the time of the call, so a list of labels goes stale
// when the language changes and has to be built again; slot_localize does that. Without it the
// items are copied as they are.
template <std::size_t N> QStringList listOf(const char* const (&items)[N], bool keys)
{
    QStringList list;
    for (const char* item : items)
        list << (keys ? settingsText(item) : QString::fromLatin1(item));
    return list;
}

// The local estimate's frame: its line, the bar and two lines of error
// (100 pixels cut the error's second line).
const int kLocalEstimateHeight = 120;

// The online estimate's frame: its one line at the font the edition's style
// gives it, within the frame's margins (30 pixels cut the line's
// descenders).
int onlineEstimateHeight(Ui::AdvancedSettingsWidget& ui)
{
    // The hint depends on the font, and the style sheet's font is only in place once the widget is
    // polished; invalidating the layout then drops a hint cached with the earlier font.
    ui.sizeEstimatorFrame->ensurePolished();
    ui.horizontalLayout_2->invalidate();
    const QMargins margins = ui.verticalLayout_12->contentsMargins();
    // With margins of 9 and 9 and a line of 20 this gives 38; a line of 10 would give 28 and is
    // raised to 30.
    return qMax(30, margins.top() + ui.horizontalLayout_2->sizeHint().height() + margins.bottom());
}

// Makes or undoes one connection, so that one table serves both.
template <class Sender, class Signal, class Receiver, class Slot>
void link(bool on, Sender* sender, Signal signal, Receiver* receiver, Slot slot)
{
    // Disconnecting by signal and slot works for member functions but not for lambdas, so the
    // slots passed here have to be members. A disconnect removes every copy of the connection,
    // whereas a connect adds one more each time.
    if (on)
        QObject::connect(sender, signal, receiver, slot);
    else
        QObject::disconnect(sender, signal, receiver, slot);
}

// The position of the value in the list, or 0 (where a slider clamps a
// value it cannot show).
int positionOf(const QStringList& values, const QString& value)
{
    // indexOf returns -1 for an unlisted value such as "2097152", which becomes position 0.
    return qMax(0, values.indexOf(value));
}

// Sets the dynamic property the style sheets read; a change re-polishes the
// widget so that the sheet sees it.
void setColor(QWidget* widget, const char* color)
{
    // Estimates call this again and again; leaving early spares a restyling when the colour is
    // already set. A property not yet set reads as an empty string, so the first call goes
    // through.
    if (widget->property("color").toString() == QLatin1String(color))
        return;
    widget->setProperty("color", QString::fromLatin1(color));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

void AdvancedSettingsWidget::setupForm(QWidget* target)
{
    // The form object holds just pointers to the widgets, which belong to target, so it may end
    // with this function.
    Ui::AdvancedSettingsWidget form;
    form.setupUi(target);
}

// The order of construction matters: the form comes first, then the tree model and the date field,
// because uiConnect needs the date field to exist, and the value and label lists are filled before
// the first text is taken from them. The form shows the stored options once one of the options
// model's signals runs slot_updateOptions.
AdvancedSettingsWidget::AdvancedSettingsWidget(QSharedPointer<model::BackupProfileModel> profile,
                                               QWidget* parent, bool inPopupWindow)
    : QWidget(parent), uiForm_(new Ui::AdvancedSettingsWidget), profileModel_(profile),
      inPopupWindow_(inPopupWindow)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    uiForm_->setupUi(this);
    optionsModel_ = profileModel_->getOptionModel();

    // Either factory may hand back no widget, which is why the widgets and their functions are
    // tested before use here and in the slots below.
    const controller::FlowDialogs::AccountPanel account = controller::FlowDialogs::makeAccountPanel(
        profileModel_, WIDGET_LOCATION_SETTINGS, this, [this] { slot_onlineLogout(); });
    logOutWidget_ = account.widget;
    setLogOutLocation_ = account.setWidgetLocation;
    const controller::FlowDialogs::SpaceBar space = controller::FlowDialogs::makeSpaceBar(this);
    spaceWidget_ = space.widget;
    updateSpaceBar_ = space.updateSpaceBar;
    if (logOutWidget_)
        uiForm_->onlineAccountInfoLayout->addWidget(logOutWidget_);
    if (spaceWidget_)
        uiForm_->onlineSpaceInfoLayout->addWidget(spaceWidget_);

    QTabWidget* tabs = uiForm_->tabWidget;
    // Both pages are remembered before any tab is removed. removeTab takes a page out without
    // deleting it, so settingsPage_ can be looked up and inserted again later, while the fixed
    // indexes are valid only up to the first removal.
    settingsPage_ = tabs->widget(1);
    onlineAccountPage_ = tabs->widget(2);
    tabs->removeTab(2);
    uiForm_->SizeErrorLabel->hide();
    uiForm_->sizeEstimatorFrame->setMaximumHeight(kLocalEstimateHeight);
    // Until the first estimate arrives.
    uiForm_->requiredSize->setText("0");

    // Without a current rule the panel starts as a local one.
    const QSharedPointer<model::SyncRule> rule = optionsModel_->getCurrentSyncRule();
    if (rule.isNull() || rule->getLocation() == model::LOCAL) {
        treeModel_.reset(new model::OptionFolderTreeModelBackup(
            model::ETREE_SRC(0), optionsModel_, settingsText("BCKP_ADVANCED_SETTINGS_PANEL_FILE_LOCATION"),
            true, false));
        setOnlineOptionFrameVisible(false);
    } else {
        treeModel_.reset(new model::OptionFolderTreeModelBackup(
            model::ETREE_SRC(1), optionsModel_,
            settingsText("QT_BCKP_ADVANCED_SETTINGS_PANEL_FILE_LOCATION_ONLINE"), true, false));
        // The removal above moved the following tabs down by one, so this takes out the tab that
        // the form has at index 3. Qt ignores an index that does not exist.
        tabs->removeTab(2);
        setOnlineOptionFrameVisible(true);
    }
    connect(treeModel_.data(), &model::OptionFolderTreeModelBackup::signal_folderChecked, this,
            &AdvancedSettingsWidget::slot_folderChecked);
    connect(treeModel_.data(), &model::OptionFolderTreeModelBackup::signal_InitReadChildrenEnded, this,
            &AdvancedSettingsWidget::slot_InitAllFolderEnded);

    // The view shares the tree model, and adding it to the layout makes it a child of the tree
    // frame. The destructor still deletes it by hand, ahead of the form.
    treeView_ = new TreeViewWidget(treeModel_);
    treeView_->setObjectName("treeWidget");
    treeView_->header()->setObjectName("advanceSettingsTree");
    uiForm_->treeFrame->layout()->addWidget(treeView_);
    treeView_->setColumnWidth(0, 320);
    treeView_->show();

    // In a popup the date field gets the panel's own parent to work with; embedded, it gets the
    // widget two levels above that parent, or null when the chain is shorter.
    QWidget* popupParent = parent;
    if (!inPopupWindow_)
        popupParent = parent && parent->parentWidget() ? parent->parentWidget()->parentWidget() : nullptr;
    calendarField_.reset(new CalendarWidget(uiForm_->calWidgetFrame, popupParent, inPopupWindow_));
    calendarField_->show();

    connect(this, &AdvancedSettingsWidget::signal_languageChanged, calendarField_.data(),
            &CalendarWidget::slot_localize);
    // A change of the options and a fresh load are handled alike: both redraw the complete form
    // from the model.
    connect(optionsModel_.data(), &model::BackupOptionsModel::signal_optionsUpdated, this,
            &AdvancedSettingsWidget::slot_updateOptions);
    connect(optionsModel_.data(), &model::BackupOptionsModel::signal_optionsLoaded, this,
            &AdvancedSettingsWidget::slot_updateOptions);
    connect(optionsModel_.data(), &model::BackupOptionsModel::signal_sizeEstimatedUpdated, this,
            &AdvancedSettingsWidget::slot_updateSizeEstimation);
    connect(profileModel_.data(), &model::BackupProfileModel::signal_updateOnlineSpace, this,
            &AdvancedSettingsWidget::slot_updateOnlineSpace);

    sizeValues_ = listOf(kSizeValues, false);
    sizeLabels_ = listOf(kSizeLabels, true);
    dayValues_ = listOf(kDayValues, false);
    dayLabels_ = listOf(kDayLabels, true);
    uiForm_->sizeFilterSelectedLabel->setText(sizeLabels_.value(0));
    uiForm_->sizeFilterSelectedLabelOnline->setText(sizeLabels_.value(onlineSizeIndex_));
    uiForm_->dateFilterSelectedLabel->setText(dayLabels_.value(dayIndex_));

    uiForm_->fileIntegrityCheckbox->setVisible(edition->isFileVerificationSupported());
    // Editions that answer isQ9 get neither the default profile nor the manager install widget.
    // The emptied frame is hidden and its width limited to 0, and the general options frame is
    // widened to at least 701 pixels.
    if (edition->isQ9()) {
        uiForm_->backupManagerFrame_2->hide();
        uiForm_->backupManagerFrame_2->setMaximumWidth(0);
        uiForm_->generalOptionsFrame->setMinimumWidth(701);
    } else {
        defaultProfileWidget_ = new SelectDefaultProfileWidget(this);
        uiForm_->backupManagerFrame->layout()->addWidget(defaultProfileWidget_);
        connect(this, &AdvancedSettingsWidget::signal_languageChanged, defaultProfileWidget_,
                &SelectDefaultProfileWidget::slot_localize);
        managerInstallWidget_ = new BackupManagerOptionInstall(this);
        uiForm_->backupManagerFrame->layout()->addWidget(managerInstallWidget_);
        connect(this, &AdvancedSettingsWidget::signal_languageChanged, managerInstallWidget_,
                &BackupManagerOptionInstall::slot_localize);
    }

    // The one connect without a disconnect before it. From here on slot_updateOptions cuts and
    // restores the set in pairs, which keeps a single connection per signal and slot.
    uiConnect();
    slot_updateOnlineSpace();

    if (edition->isBackupMailerSupported()) {
        mailOptionsModel_ = model::ModelLazyFactory::getSyncMailOptionsModel();
        connect(mailOptionsModel_.data(), &model::SyncMailOptionsModel::signal_modelInitialized, this,
                &AdvancedSettingsWidget::slot_initializeMailer);
        connect(mailOptionsModel_.data(), &model::SyncMailOptionsModel::signal_modelUpdated, this,
                &AdvancedSettingsWidget::slot_setMailOptions);
        mailerConnect();
        slot_setMailOptions(model::SMOM_CANCEL);
    } else if (tabs->indexOf(uiForm_->mailerTab) >= 0) {
        // Looked up by page, because the removals above have shifted the indexes, and the tab may
        // already be gone, in which case indexOf gives -1.
        tabs->removeTab(tabs->indexOf(uiForm_->mailerTab));
    }
}

AdvancedSettingsWidget::~AdvancedSettingsWidget()
{
    // The options and tree models are held by shared pointers and may outlive the panel, so the
    // tree's signals are cut and the estimator is stopped before the widgets that their slots
    // write to disappear.
    hide();
    disconnect(treeModel_.data(), nullptr, this, nullptr);
    optionsModel_->StopSizeEstimator();
    // Deleting the view ends its connections. Cutting them all by hand
    // would also cut the style sheet's watch on the view's end, and a later
    // application style would reach the deleted view.
    delete treeView_;
    // The date field is a child of the form: it goes before the form's
    // widgets do.
    calendarField_.reset();
    // Frees the structure of pointers; the widgets themselves go later, as children of the panel,
    // in the QWidget destructor.
    uiForm_.reset();
}

// --- Widgets to model.

void AdvancedSettingsWidget::slot_updateModel()
{
    // Without a current rule there is nothing to write the choices into, so no estimate starts
    // either.
    if (optionsModel_->getCurrentSyncRule().isNull())
        return;
    // The whole form is read each time, whichever control changed, so one slot can serve nearly
    // all of them. For the same reason it must not run while slot_updateOptions is halfway through
    // setting the widgets: it would store a mix of old and new values.
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    model::BackupOptionsModel& options = *optionsModel_;
    options.selectDocumentFiles(ui.documentCheckBox->isChecked());
    options.selectPhotosFiles(ui.photosCheckBox->isChecked());
    // This choice has no box among the file types here, so it is written as false on every pass.
    options.selectMailerFiles(false);
    options.selectMusiqueFiles(ui.musicCheckBox->isChecked());
    options.selectVideoFiles(ui.videoCheckBox->isChecked());
    options.selectSpreadSheetFiles(ui.spreadsheetsCheckBox->isChecked());
    options.selectPresentationFiles(ui.presentationCheckBox->isChecked());

    // An unticked filter counts as position 0, whatever its slider shows; with no stored size to
    // keep, "512000" is then passed on along with the false flag.
    sizeIndex_ = ui.sizeFilterCheckbox->isChecked() ? ui.sizeFilterSlider->value() : 0;
    onlineSizeIndex_ = ui.sizeFilterCheckboxOnline->isChecked() ? ui.sizeFilterSliderOnline->value() : 0;
    // A slider left where the refresh put it keeps the stored value, which
    // it may not be able to show.
    const bool keepSize = shown_.valid && !shown_.storedSize.isEmpty();
    // Suppose "2097152" is stored: the slider shows position 0, and as long as it stays there
    // "2097152" is written back, not "512000". Moved to 2 with the box ticked, it writes
    // "10485760".
    const QString localSize = keepSize && ui.sizeFilterSlider->value() == shown_.sizePosition
                                  ? shown_.storedSize
                                  : sizeValues_.value(sizeIndex_);
    const QString onlineSize = keepSize && ui.sizeFilterSliderOnline->value() == shown_.onlineSizePosition
                                   ? shown_.storedSize
                                   : sizeValues_.value(onlineSizeIndex_);
    options.selectSizeFilter(ui.sizeFilterCheckbox->isChecked(), ui.sizeFilterCheckboxOnline->isChecked(),
                             localSize, onlineSize);

    QString date;
    // With no date filter the absolute date still gets a valid value, today as eight digits
    // starting with the year, and the relative age falls back to position 0, "1".
    if (ui.noDateFilterRadio->isChecked()) {
        dayIndex_ = 0;
        date = QDate::currentDate().toString("yyyyMMdd");
    } else {
        dayIndex_ = ui.dateFilterSlider->value();
        date = calendarField_->getSelectedDate();
    }
    // The same rule as for the sizes: a stored "45" shows as position 0 and stays "45" until the
    // slider moves, for instance to 2, which writes "14". It holds only while the relative filter
    // is the chosen one.
    const QString days = shown_.valid && !shown_.storedDays.isEmpty() && ui.lastDateRadio->isChecked() &&
                                 ui.dateFilterSlider->value() == shown_.dayPosition
                             ? shown_.storedDays
                             : dayValues_.value(dayIndex_);
    options.selectRelativeDateFilter(ui.lastDateRadio->isChecked(), days);
    options.selectAbsoluteDateFilter(ui.calendarRadio->isChecked(), date);

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Clamped before the cast, since -1 turned into an unsigned number would become over four
    // billion attempts.
    options.setFileCheckAttemptNumber(unsigned(qMax(0, edition->getFileCheckAttemptNumber())));
    options.setFileVerification(ui.fileIntegrityCheckbox->isChecked());
    options.setAutoStartBackup(ui.autoSaveCheckBox->isChecked());
    // Written as true on every pass, independently of the form.
    profileModel_->setAutoOnlineBackup(true);
    options.setLiveBackup(ui.liveBackupCheckBox->isChecked());
    // The refresh shows at most 1000 revisions. A stored 5000 therefore reads 1000 in the box, and
    // comparing with what was shown lets 5000 survive until the user picks another number.
    options.setNbRevisionsToKeep(shown_.valid && ui.revisionNumber->value() == shown_.revisions
                                     ? shown_.storedRevisions
                                     : unsigned(ui.revisionNumber->value()));
    // The extensions are passed on only while the box is ticked; unticking it changes the flag and
    // leaves the stored list alone.
    if (ui.otherCheckBox->isChecked()) {
        options.setCustomFileExtension(ui.othersFilesLineEdit->text());
        options.selectOtherFiles(true);
    } else {
        options.selectOtherFiles(false);
    }
    options.selectAllFiles(ui.allFileRadioButton->isChecked());
    options.selectSomeFiles(ui.selectFileRadioButton->isChecked());
    // Comes after the last choice was written, so that the estimate is asked for with the new
    // options in the model.
    startEstimate();
    options.updateOptions();
}

// The flag tells a slot_updateOptions running inside this call to leave the tree alone. That
// relies on the model's signal arriving directly: through a queued connection the refresh would
// come after the flag was lowered and would reload the rows.
void AdvancedSettingsWidget::slot_folderChecked()
{
    // The tree refreshed every loaded row for the targets the click left.
    treeRefreshed_ = true;
    slot_updateModel();
    treeRefreshed_ = false;
}

void AdvancedSettingsWidget::startEstimate()
{
    // Nothing may restart the estimator between the closing and the next showing, even though
    // slot_updateModel can still be called.
    if (closed_)
        return;
    // A new estimate earns a new warning; within one estimate the quota dialog appears once.
    quotaWarned_ = false;
    optionsModel_->startSizeEstimator(optionsModel_, onlineMode_);
}

// --- Model to widgets.

void AdvancedSettingsWidget::slot_updateOptions()
{
    // Setting widgets emits toggled and valueChanged, which would call slot_updateModel and store
    // the half-filled form over the options being shown. The connections are therefore cut until
    // the last widget is set, and whatever their slots would have done to other widgets is done by
    // hand below.
    uiDisconnect();
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    const model::BackupOptionsModel& options = *optionsModel_;
    QCheckBox* const families[] = {ui.documentCheckBox,     ui.spreadsheetsCheckBox, ui.photosCheckBox,
                                   ui.presentationCheckBox, ui.musicCheckBox,        ui.videoCheckBox};
    // Mirrors slot_checkAllFiles, which is disconnected at this point: "all files" shows every
    // type ticked and locked, whatever the individual flags in the model say.
    if (options.isAllFilesSelected()) {
        ui.allFileRadioButton->setChecked(true);
        ui.selectFileRadioButton->setChecked(false);
        for (QCheckBox* box : families) {
            box->setChecked(true);
            box->setEnabled(false);
        }
        ui.otherCheckBox->setChecked(true);
        ui.otherCheckBox->setEnabled(false);
        ui.othersFilesLineEdit->setEnabled(false);
    } else {
        ui.selectFileRadioButton->setChecked(true);
        ui.documentCheckBox->setChecked(options.isDocumentSelected());
        ui.photosCheckBox->setChecked(options.isPhotosSelected());
        ui.musicCheckBox->setChecked(options.isMusiqueSelected());
        ui.videoCheckBox->setChecked(options.isVideoSelected());
        ui.spreadsheetsCheckBox->setChecked(options.isSpreadSheetSelected());
        ui.presentationCheckBox->setChecked(options.isPresentationSelected());
        for (QCheckBox* box : families)
            box->setEnabled(true);
        ui.otherCheckBox->setEnabled(true);
        ui.othersFilesLineEdit->setEnabled(false);
        // An empty stored list leaves the text already in the field, so extensions typed earlier
        // are not wiped by a refresh.
        if (!options.getOtherFiles().isEmpty())
            ui.othersFilesLineEdit->setText(options.getOtherFiles());
        if (options.isOtherFilesSelected()) {
            ui.otherCheckBox->setChecked(true);
            ui.othersFilesLineEdit->setEnabled(true);
        } else {
            ui.otherCheckBox->setChecked(false);
        }
    }

    ui.fileIntegrityCheckbox->setChecked(options.isFileVerificationActivated());
    ui.liveBackupCheckBox->setChecked(options.isLiveBackup());
    // Called by hand because setChecked does not emit clicked, the signal this slot is connected
    // to.
    slot_liveBackupChecked(options.isLiveBackup());
    ui.autoSaveCheckBox->setChecked(options.isAutoStartBackup());
    // Limited while still unsigned, so that a very large stored count cannot turn negative in the
    // cast to int.
    ui.revisionNumber->setValue(int(qMin(options.getNbRevisionsToKeep(), 1000u)));

    if (options.isOnlineSizeFilterSelected()) {
        ui.sizeFilterCheckboxOnline->setChecked(true);
        // "10485760" is found at position 2, which selects the 10MB label. The position is read
        // back from the slider afterwards, since the slider may clamp it to its own range.
        ui.sizeFilterSliderOnline->setValue(positionOf(sizeValues_, options.getSizeFilter()));
        onlineSizeIndex_ = ui.sizeFilterSliderOnline->value();
        ui.sizeFilterSelectedLabelOnline->setText(sizeLabels_.value(onlineSizeIndex_));
    } else {
        ui.sizeFilterCheckboxOnline->setChecked(false);
    }
    if (options.isSizeFilterSelected()) {
        ui.sizeFilterCheckbox->setChecked(true);
        ui.sizeFilterSlider->setValue(positionOf(sizeValues_, options.getSizeFilter()));
        sizeIndex_ = ui.sizeFilterSlider->value();
        ui.sizeFilterSelectedLabel->setText(sizeLabels_.value(sizeIndex_));
    }
    if (options.isRelativeDateFilterSelected()) {
        ui.lastDateRadio->setChecked(true);
        ui.dateFilterSlider->setValue(positionOf(dayValues_, options.getRelativeDateFilter()));
        dayIndex_ = ui.dateFilterSlider->value();
        ui.dateFilterSelectedLabel->setText(dayLabels_.value(dayIndex_));
    }
    if (options.isAbsoluteDateFilterSelected()) {
        calendarField_->setDate(options.getAbsoluteDateFilter());
        ui.calendarRadio->setChecked(true);
    }

    // Notes where the widgets ended up next to the raw values they stand for, which lets
    // slot_updateModel tell an untouched control from a moved one. It has to follow the last
    // setValue above, and the positions are read from the widgets so that their clamping is
    // included.
    shown_.valid = true;
    shown_.sizePosition = ui.sizeFilterSlider->value();
    shown_.onlineSizePosition = ui.sizeFilterSliderOnline->value();
    shown_.dayPosition = ui.dateFilterSlider->value();
    shown_.revisions = ui.revisionNumber->value();
    // Left empty when no size filter is on; slot_updateModel then takes the size from the slider
    // position.
    shown_.storedSize = options.isSizeFilterSelected() || options.isOnlineSizeFilterSelected()
                            ? options.getSizeFilter()
                            : QString();
    shown_.storedDays = options.isRelativeDateFilterSelected() ? options.getRelativeDateFilter() : QString();
    shown_.storedRevisions = options.getNbRevisionsToKeep();

    // The first refresh starts the reading of the folders, whose end is announced through
    // slot_InitAllFolderEnded. Later ones redraw the rows, unless the click that caused the
    // refresh came from the tree and has already done so.
    if (firstRefresh_) {
        treeModel_->InitAllFolderDisplay(false);
        firstRefresh_ = false;
    } else if (!treeRefreshed_) {
        treeModel_->refreshFolder(nullptr);
    }
    uiConnect();
    slot_updateOnlineSpace();
    // Kept for nextStepAllowed, which is asked at the end of the folder reading and at local
    // estimates; nothing is emitted here.
    targetsIncluded_ = profileModel_->hasTargetsIncluded();
}

// --- Small slots.

void AdvancedSettingsWidget::slot_SizeFilterValueChanged(int value)
{
    // Both size sliders come here, and the value is a position: 3 selects the 100MB label for
    // both. Ticking sizeFilterCheckbox when it was off emits toggled, so slot_updateModel then
    // already runs once before the call at the end.
    uiForm_->sizeFilterSelectedLabel->setText(sizeLabels_.value(value));
    uiForm_->sizeFilterCheckbox->setChecked(true);
    sizeIndex_ = value;
    uiForm_->sizeFilterCheckboxOnline->setChecked(true);
    onlineSizeIndex_ = value;
    uiForm_->sizeFilterSelectedLabelOnline->setText(sizeLabels_.value(value));
    slot_updateModel();
}

void AdvancedSettingsWidget::slot_dateFilterSliderValueChanged(int pValue)
{
    // Moving the slider chooses the relative filter. If another date choice was active, the radio
    // button's toggled signal stores the form as well, ahead of the final call.
    uiForm_->dateFilterSelectedLabel->setText(dayLabels_.value(pValue));
    uiForm_->lastDateRadio->setChecked(true);
    dayIndex_ = pValue;
    slot_updateModel();
}

void AdvancedSettingsWidget::slot_dateFilerCalendarChanged()
{
    // Picking a date chooses the absolute filter, so the user need not tick the radio button
    // first.
    uiForm_->calendarRadio->setChecked(true);
    slot_updateModel();
}

void AdvancedSettingsWidget::slot_liveBackupChecked(bool live)
{
    // Live backup implies automatic start: the box is ticked and locked. Switching live backup off
    // unlocks it but leaves it ticked.
    uiForm_->autoSaveCheckBox->setEnabled(!live);
    if (live)
        uiForm_->autoSaveCheckBox->setChecked(true);
}

void AdvancedSettingsWidget::slot_checkAllFiles(bool allFiles)
{
    // The boxes are ticked in both directions. Leaving "all files" thus unlocks them with
    // everything selected, and the user removes types from there.
    for (QCheckBox* box : std::initializer_list<QCheckBox*>{
             uiForm_->documentCheckBox, uiForm_->presentationCheckBox, uiForm_->spreadsheetsCheckBox,
             uiForm_->photosCheckBox, uiForm_->musicCheckBox, uiForm_->videoCheckBox,
             uiForm_->otherCheckBox}) {
        box->setEnabled(!allFiles);
        box->setChecked(true);
    }
}

void AdvancedSettingsWidget::slot_manageOtherFileTypeEdit(bool)
{
    // Two buttons share this slot, so the bool may belong to either of them and is ignored in
    // favour of their actual states.
    if (uiForm_->allFileRadioButton->isChecked())
        uiForm_->othersFilesLineEdit->setEnabled(false);
    else
        uiForm_->othersFilesLineEdit->setEnabled(uiForm_->otherCheckBox->isChecked());
}

void AdvancedSettingsWidget::slot_onlineLogout()
{
    emit signal_onlineLogout();
}

void AdvancedSettingsWidget::slot_updateOnlineSpace()
{
    // The model keeps both amounts as strings; one that is not a number is passed on as 0.
    if (spaceWidget_ && updateSpaceBar_)
        updateSpaceBar_(profileModel_->getUsedOnlineSpace().toLongLong(),
                        profileModel_->getTotalOnlineSpace().toLongLong());
}

bool AdvancedSettingsWidget::nextStepAllowed() const
{
    // Selected targets and a fitting size are both required, except in editions where the local
    // backup is optional: there the answer is true even for an empty or oversized selection.
    return (targetsIncluded_ && sizeFits_) ||
           branding::BrandingSingleton::getBranding()->isLocalBackupOptional();
}

void AdvancedSettingsWidget::slot_InitAllFolderEnded()
{
    // Emitted even if the answer is the same as before, unlike in localSizeEstimation, so the
    // opener hears the state once the tree is read.
    emit signal_nextStepAllowed(nextStepAllowed());
}

void AdvancedSettingsWidget::setOnlineOptionFrameVisible(bool visible)
{
    uiForm_->onlineOptionFrame->setVisible(visible);
}

void AdvancedSettingsWidget::removeOnlineMainOption()
{
    // Lasts until the next updateTabList for an online location, which shows the frame again.
    uiForm_->onlineMainOptionFrame->hide();
}

void AdvancedSettingsWidget::setLogOutWidgetLocation(WidgetLocation location)
{
    if (logOutWidget_ && setLogOutLocation_)
        setLogOutLocation_(location);
}

void AdvancedSettingsWidget::reopen()
{
    // Lifts the block on estimates but starts none; the next one comes from a change in the form
    // or from updateTabList.
    closed_ = false;
}

void AdvancedSettingsWidget::onAdvancedSettingClose()
{
    // Set first, so that signals caused by the steps below can neither start an estimate nor
    // display one. The rule goes back to LOCAL last; choices of the online rule have to be written
    // before this call.
    closed_ = true;
    optionsModel_->StopSizeEstimator();
    if (const QSharedPointer<controller::OnlineBackupController> online =
            controller::OnlineBackupController::getInstance())
        online->setAdvancedSetting(false);
    optionsModel_->selectSyncRuleLocation(model::LOCAL);
}

// --- The size estimate.

void AdvancedSettingsWidget::slot_updateSizeEstimation()
{
    // A result may still arrive after the estimator was told to stop; it is dropped here.
    if (closed_)
        return;
    const QSharedPointer<model::SyncRule> rule = optionsModel_->getCurrentSyncRule();
    if (rule.isNull())
        return;
    // The current rule decides how to show the result, not onlineMode_, which decides how the
    // estimate is started.
    if (rule->getLocation() == model::LOCAL)
        localSizeEstimation();
    else
        onlineSizeEstimation();
}

void AdvancedSettingsWidget::localSizeEstimation()
{
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Refreshed before the free space is read further down, as the comparison would otherwise use
    // the capacity known from an earlier estimate.
    optionsModel_->updateDeviceCapacity();
    // Bytes to whole megabytes, rounded down: 5767168 bytes, or 5.5 MB, count as 5. The free space
    // is compared in the same unit.
    const quint64 estimate = optionsModel_->getDeviceSizeEstimated() >> 20;
    sizeFits_ = true;
    // Embedded in a desktop edition, the panel shows a notice about the destination space in place
    // of the bar, and the size does not hold back the next step because sizeFits_ stays true.
    if (!inPopupWindow_ && edition->isBackupDesktop()) {
        ui.SizeErrorLabel->setStyleSheet(edition->getTextColor(TextType(0)));
        ui.SizeErrorLabel->setText(settingsText("QT_DESKTOP_ADVSET_WARNING_DESTINATION_SPACE"));
        ui.requierementSpaceProgressBar->hide();
        ui.SizeErrorLabel->show();
    } else {
        ui.SizeErrorLabel->setStyleSheet("color: rgb(255, 0, 0);");
        ui.SizeErrorLabel->setText(settingsText("BCKP_CAPACITY_LIMIT_ERROR"));
        ui.requierementSpaceProgressBar->show();
        const quint64 freeSpace = optionsModel_->getDeviceFreeSpace();
        QProgressBar* bar = ui.requierementSpaceProgressBar;
        // A QProgressBar with the range 0 to 0 shows a busy animation, so no free space becomes a
        // maximum of 1. An estimate of 3 then fills the bar in red, while an estimate of 0 still
        // fits.
        bar->setMaximum(freeSpace == 0 ? 1 : int(qMin<quint64>(freeSpace, INT_MAX)));
        if (estimate <= freeSpace) {
            bar->setValue(int(estimate));
            setColor(bar, "normal");
            ui.SizeErrorLabel->hide();
        } else {
            bar->setValue(bar->maximum());
            setColor(bar, "red");
            sizeFits_ = false;
            ui.SizeErrorLabel->show();
        }
    }
    ui.requiredSize->setText(QString::number(estimate));
    const bool allowed = nextStepAllowed();
    // Estimates arrive repeatedly, so the signal goes out only when the answer differs from the
    // last one sent from here.
    if (lastNextStepAllowed_ != int(allowed)) {
        lastNextStepAllowed_ = int(allowed);
        emit signal_nextStepAllowed(allowed);
    }
}

void AdvancedSettingsWidget::onlineSizeEstimation()
{
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    // Stays in bytes, since the total it is compared with is not scaled either. This path neither
    // touches sizeFits_ nor emits signal_nextStepAllowed: an exceeded quota warns but does not
    // disable the next step.
    const quint64 estimate = optionsModel_->getDeviceSizeEstimated();
    ui.requiredSize->setText(core::FileUtils::getConvertedSizeWithUnit(QString::number(estimate), true));
    const quint64 total = profileModel_->getTotalOnlineSpace().toULongLong();
    // A total of 0 is an account whose space is not known yet.
    if (total == 0 || estimate < total) {
        setColor(ui.requiredSize, "normal");
        setColor(ui.requierementSpaceLabel, "normal");
        return;
    }
    setColor(ui.requiredSize, "red");
    setColor(ui.requierementSpaceLabel, "red");
    if (quotaWarned_)
        return;
    // Raised before the dialog opens, because exec runs its own event loop in which further
    // estimates can arrive; they find the flag and return.
    quotaWarned_ = true;
    optionsModel_->StopSizeEstimator();
    // Has to stay the last statement: the panel may be deleted while the dialog runs, and no
    // member may be touched after that.
    warnQuotaExceeded();
}

void AdvancedSettingsWidget::warnQuotaExceeded()
{
    // On the heap and guarded: whoever deletes the panel while the dialog
    // runs takes the dialog with it.
    const QPointer<MessageDialog> dialog = new MessageDialog(this);
    dialog->setTypeTitleMessage(QxWindow::Warning);
    dialog->setOKCancelButton(QxWindow::OkButton);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setInfo("QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED", true);
    const QWidget* top = window();
    // Centres the dialog on the top window: for a window at 100,100 of 800 x 600 and a dialog of
    // 400 x 200 the corner lands at 300,300.
    dialog->move(top->frameGeometry().topLeft() + QPoint(top->width() / 2, top->height() / 2) -
                 QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->exec();
    // The guarded pointer is null if the dialog went together with the panel, and deleting null
    // does nothing.
    delete dialog.data();
}

// --- The variants.

void AdvancedSettingsWidget::updateTabList(model::SyncRuleLocation location)
{
    // The opener prepares a new showing.
    closed_ = false;
    // closed_ is cleared ahead of everything else because startEstimate, at the end, returns at
    // once while it is set.
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    QTabWidget* tabs = ui.tabWidget;
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (location == model::LOCAL) {
        onlineMode_ = false;
        if (edition->isLockvane()) {
            // The online layout takes the settings page out, and this puts it back at index 1. Its
            // title stays empty until localizeVariant, below, fills it in.
            tabs->removeTab(1);
            tabs->insertTab(1, settingsPage_, QString());
        }
        ui.sizeEstimatorFrame->show();
        ui.verticalSpacer_5->changeSize(20, 10, QSizePolicy::Minimum, QSizePolicy::Minimum);
        ui.sizeEstimatorFrame->setMaximumHeight(kLocalEstimateHeight);
        ui.onlineMainOptionFrame->hide();
        setOnlineOptionFrameVisible(false);
    } else {
        onlineMode_ = true;
        // The page may already have been taken out by an earlier online call, hence the test.
        if (tabs->indexOf(settingsPage_) >= 0)
            tabs->removeTab(tabs->indexOf(settingsPage_));
        if (edition->isOnlineBackup() || edition->isLockvane()) {
            ui.SizeErrorLabel->hide();
            ui.requierementSpaceProgressBar->hide();
            ui.sizeEstimatorFrame->setMaximumHeight(onlineEstimateHeight(ui));
            // The online amount carries its own unit, chosen by its size, so the fixed megabyte
            // label next to it is hidden.
            ui.sizeSpaceLabel2->hide();
            ui.requiredSize->setText("0 " + settingsText("QT_BACKUP_BCKP_G_B"));
        } else {
            ui.sizeEstimatorFrame->hide();
            ui.verticalSpacer_5->changeSize(20, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        }
        ui.onlineMainOptionFrame->show();
        setOnlineOptionFrameVisible(true);
    }
    // changeSize on a spacer does not inform its layout, which would go on using the old spacing
    // without this.
    ui.verticalLayout_11->invalidate();
    localizeVariant();
    startEstimate();
}

void AdvancedSettingsWidget::localizeVariant()
{
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    QTabWidget* tabs = ui.tabWidget;
    // Gives -1 while the online layout has the settings page removed; the title is then skipped.
    // Called on a change of layout and on a change of language, so the texts always follow
    // onlineMode_.
    const int settingsTab = tabs->indexOf(settingsPage_);
    if (onlineMode_) {
        tabs->setTabText(0, settingsText("QT_BACKUP_BCKP_ONLINE_ONLINE_BACKUP_FILES_LABEL"));
        if (settingsTab >= 0)
            tabs->setTabText(settingsTab, settingsText("QT_BACKUP_BCKP_ONLINE_ONLINE_BACKUP_SETTINGS_LABEL"));
        treeModel_->setHeadetText(settingsText("QT_BCKP_ADVANCED_SETTINGS_PANEL_FILE_LOCATION_ONLINE"));
        ui.selectTypeLabel->setText(settingsText("QT_BCKP_ADVANCED_SETTINGS_PANEL_FILE_TYPES_ONLINE"));
    } else {
        tabs->setTabText(0, settingsText("QT_BACKUP_BCKP_ONLINE_DRIVE_BACKUP_FILES_LABEL"));
        if (settingsTab >= 0)
            tabs->setTabText(settingsTab, settingsText("QT_BACKUP_BCKP_ONLINE_DRIVE_BACKUP_SETTINGS_LABEL"));
        treeModel_->setHeadetText(settingsText("BCKP_ADVANCED_SETTINGS_PANEL_FILE_LOCATION"));
        ui.selectTypeLabel->setText(settingsText("BCKP_ADVANCED_SETTINGS_PANEL_FILE_TYPES"));
    }
}

// --- The connections.

void AdvancedSettingsWidget::uiConnect()
{
    connectWidgets(true);
}

void AdvancedSettingsWidget::uiDisconnect()
{
    connectWidgets(false);
}

// One table for connecting and disconnecting, so the two cannot drift apart. A call with true has
// to follow one with false, except for the first in the constructor; otherwise a change would be
// stored twice.
void AdvancedSettingsWidget::connectWidgets(bool on)
{
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    using Self = AdvancedSettingsWidget;
    // clicked comes from the user's own action and not from setChecked, so slots that tick these
    // boxes do not set off a write through it. On a click Qt emits toggled before clicked, so
    // slot_checkAllFiles has already ticked the types when slot_updateModel reads them.
    for (QAbstractButton* button :
         Buttons{ui.documentCheckBox, ui.musicCheckBox, ui.presentationCheckBox, ui.photosCheckBox,
                 ui.spreadsheetsCheckBox, ui.videoCheckBox, ui.allFileRadioButton, ui.selectFileRadioButton,
                 ui.otherCheckBox, ui.fileIntegrityCheckbox, ui.liveBackupCheckBox, ui.autoSaveCheckBox})
        link(on, button, &QAbstractButton::clicked, this, &Self::slot_updateModel);
    link(on, ui.revisionNumber, QOverload<int>::of(&QSpinBox::valueChanged), this, &Self::slot_updateModel);
    link(on, ui.liveBackupCheckBox, &QAbstractButton::clicked, this, &Self::slot_liveBackupChecked);
    // Connected ahead of the next line, and Qt calls slots in the order of connection: the boxes
    // are ticked first, then the extension field is enabled or disabled to match.
    link(on, ui.allFileRadioButton, &QAbstractButton::toggled, this, &Self::slot_checkAllFiles);
    link(on, ui.allFileRadioButton, &QAbstractButton::toggled, this, &Self::slot_manageOtherFileTypeEdit);
    link(on, ui.otherCheckBox, &QAbstractButton::toggled, this, &Self::slot_manageOtherFileTypeEdit);
    link(on, ui.sizeFilterSlider, &QSlider::valueChanged, this, &Self::slot_SizeFilterValueChanged);
    link(on, ui.sizeFilterCheckbox, &QAbstractButton::toggled, this, &Self::slot_updateModel);
    link(on, ui.dateFilterSlider, &QSlider::valueChanged, this, &Self::slot_dateFilterSliderValueChanged);
    link(on, ui.calendarRadio, &QAbstractButton::toggled, this, &Self::slot_updateModel);
    link(on, ui.noDateFilterRadio, &QAbstractButton::toggled, this, &Self::slot_updateModel);
    link(on, ui.lastDateRadio, &QAbstractButton::toggled, this, &Self::slot_updateModel);
    // Goes to the same slot as the local slider, which ticks both filters and updates both labels.
    link(on, ui.sizeFilterSliderOnline, &QSlider::valueChanged, this, &Self::slot_SizeFilterValueChanged);
    link(on, ui.sizeFilterCheckboxOnline, &QAbstractButton::clicked, this, &Self::slot_updateModel);
    link(on, calendarField_.data(), &CalendarWidget::signal_calendarSelected, this,
         &Self::slot_dateFilerCalendarChanged);
}

void AdvancedSettingsWidget::registreNeedSyncModel(const model::NeedSyncModel& needSync) const
{
    // The slots do not change the model through a const path: they only
    // raise its flag, which is what registering it asks for.
    auto* target = const_cast<model::NeedSyncModel*>(&needSync);
    // slot_setSyncNeeded is overloaded; the typed pointers pick the version that fits signals with
    // an int and the one for the rest.
    void (model::NeedSyncModel::*raise)() = &model::NeedSyncModel::slot_setSyncNeeded;
    void (model::NeedSyncModel::*raiseInt)(int) = &model::NeedSyncModel::slot_setSyncNeeded;
    const Ui::AdvancedSettingsWidget& ui = *uiForm_;
    for (QAbstractButton* box :
         Buttons{ui.documentCheckBox, ui.spreadsheetsCheckBox, ui.presentationCheckBox, ui.photosCheckBox,
                 ui.musicCheckBox, ui.videoCheckBox, ui.otherCheckBox})
        connect(box, &QAbstractButton::clicked, target, raise);
    // textEdited reports typing but not setText, so a refresh of the field does not ask for a
    // sync.
    connect(ui.othersFilesLineEdit, &QLineEdit::textEdited, target, raise);
    connect(ui.allFileRadioButton, &QAbstractButton::clicked, target, raise);
    connect(ui.selectFileRadioButton, &QAbstractButton::clicked, target, raise);
    connect(treeModel_.data(), &model::OptionFolderTreeModelBackup::signal_folderChecked, target, raise);
    connect(ui.liveBackupCheckBox, &QAbstractButton::clicked, target, raise);
    // These connections are separate from the table in connectWidgets, and uiDisconnect does not
    // cut them. valueChanged therefore raises the flag whenever the number changes, by the user or
    // by a refresh; the sliders below behave alike.
    connect(ui.revisionNumber, QOverload<int>::of(&QSpinBox::valueChanged), target, raiseInt);
    for (QAbstractButton* button :
         Buttons{ui.lastDateRadio, ui.calendarRadio, ui.noDateFilterRadio, ui.sizeFilterCheckbox})
        connect(button, &QAbstractButton::clicked, target, raise);
    connect(ui.sizeFilterSlider, &QSlider::valueChanged, target, raiseInt);
    connect(ui.dateFilterSlider, &QSlider::valueChanged, target, raiseInt);
    connect(calendarField_.data(), &CalendarWidget::signal_calendarSelected, target, raise);
    connect(ui.fileIntegrityCheckbox, &QAbstractButton::clicked, target, raise);
    connect(ui.sizeFilterCheckboxOnline, &QAbstractButton::clicked, target, raise);
    connect(ui.sizeFilterSliderOnline, &QSlider::valueChanged, target, raiseInt);
    for (QAbstractButton* button :
         Buttons{ui.outlookButton, ui.outlookIconButton, ui.expressButton, ui.expresIconButton,
                 ui.windowButton, ui.windowIconButton, ui.noMailerButton, ui.noMailerIconButton})
        connect(button, &QAbstractButton::clicked, target, raise);
    for (QCheckBox* box :
         std::initializer_list<QCheckBox*>{ui.mail_checkBox, ui.calendar_checkBox, ui.contact_checkBox,
                                           ui.note_checkBox, ui.task_checkBox, ui.post_checkBox})
        connect(box, &QCheckBox::stateChanged, target, raiseInt);
}

// --- Texts.

void AdvancedSettingsWidget::slot_localize()
{
    // Rebuilt first, because the labels were translated when the lists were made and the three
    // selected labels below are taken from them.
    dayLabels_ = listOf(kDayLabels, true);
    sizeLabels_ = listOf(kSizeLabels, true);
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    const struct {
        QWidget* widget;
        const char* key;
    } texts[] = {
        {ui.allFileRadioButton, "BCKP_ADVANCED_SETTINGS_PANEL_ALL_FILES"},
        {ui.noDateFilterRadio, "BCKP_ADVANCED_SETTINGS_PANEL_NO_DATE_FILTERS"},
        {ui.selectFileRadioButton, "BCKP_ADVANCED_SETTINGS_PANEL_ONLY_THESE_FILES"},
        {ui.documentCheckBox, "BCKP_ADVANCED_SETTINGS_PANEL_TEXT_DOC"},
        {ui.videoCheckBox, "BCKP_ADVANCED_SETTINGS_PANEL_VIDEOS"},
        {ui.spreadsheetsCheckBox, "BCKP_ADVANCED_SETTINGS_PANEL_SPREADSHEETS"},
        {ui.photosCheckBox, "BCKP_ADVANCED_SETTINGS_PANEL_PHOTOS"},
        {ui.otherCheckBox, "BCKP_ADVANCED_SETTINGS_PANEL_OTHERS"},
        {ui.musicCheckBox, "BCKP_ADVANCED_SETTINGS_PANEL_MUSIC"},
        {ui.presentationCheckBox, "BCKP_ADVANCED_SETTINGS_PANEL_PRESENTATIONS"},
        {ui.calendarRadio, "BCKP_ADVANCED_SETTINGS_PANEL_ABS_DATE_FILTER"},
        {ui.fileIntegrityCheckbox, "QT_BCKP_VERIFY_BACKUP"},
        {ui.autoSaveCheckBox, "BCKP_ADVANCED_SETTINGS_PANEL_AUTO_START"},
        {ui.liveBackupCheckBox, "BCKP_ADVANCED_SETTINGS_PANEL_LIVEBACKUP"},
        {ui.revisionToKeepLabel, "BCKP_ADVANCED_SETTINGS_PANEL_REVISIONS"},
        {ui.dateFilterLabel, "BCKP_ADVANCED_SETTINGS_PANEL_FILTERS_BY_DATE"},
        {ui.sizeFilterLabel, "BCKP_ADVANCED_SETTINGS_PANEL_FILTERS_BY_SIZE"},
        {ui.OptionsLabel, "BCKP_ADVANCED_SETTINGS_PANEL_GLOBAL_OPTIONS"},
        {ui.lastDateRadio, "BCKP_ADVANCED_SETTINGS_PANEL_REL_DATE_FILTER"},
        {ui.sizeFilterCheckbox, "BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER"},
        {ui.requierementSpaceLabel, "BCKP_G_DATA_SELECTED"},
        {ui.sizeSpaceLabel2, "BCKP_G_MB"},
        {ui.onlineGeneralLbl, "QT_BACKUP_BCKP_ONLINE_MAIN_OPTIONS_LABEL"},
        {ui.sizeFilterCheckboxOnline, "QT_BACKUP_BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER"},
        {ui.backupManagerLabel, "QT_BCKP_OPTIONS_BACKUPMANAGER_TITLE"},
        {ui.mailerlabel, "QT_MAIL_MAILER"},
        {ui.noMailerButton, "QT_MAIL_NOMAILER"},
        {ui.mail_checkBox, "QT_ITEM_MAIL"},
        {ui.calendar_checkBox, "QT_ITEM_CALENDAR"},
        {ui.contact_checkBox, "QT_ITEM_CONTACT"},
        {ui.note_checkBox, "QT_ITEM_NOTE"},
        {ui.task_checkBox, "QT_ITEM_TASK"},
        {ui.post_checkBox, "QT_ITEM_POST"},
    };
    // Labels and buttons share no base class with a setText, but both have a "text" property,
    // which lets one table serve them all.
    for (const auto& text : texts)
        text.widget->setProperty("text", settingsText(text.key));
    ui.sizeFilterSelectedLabel->setText(sizeLabels_.value(sizeIndex_));
    ui.dateFilterSelectedLabel->setText(dayLabels_.value(dayIndex_));
    ui.sizeFilterSelectedLabelOnline->setText(sizeLabels_.value(onlineSizeIndex_));
    // The tab titles, the tree header and the file type heading depend on the local or online
    // layout, so they are not in the table above.
    localizeVariant();
    const int mailTab = ui.tabWidget->indexOf(ui.mailerTab);
    if (mailTab >= 0)
        ui.tabWidget->setTabText(mailTab, settingsText("QT_MAIL_MAILER_SETTINGS"));

    const struct {
        QWidget* widget;
        const char* key;
    } tips[] = {
        {ui.allFileRadioButton, "QT_BACKUP_BCKP_LH_ALL_FILES"},
        {ui.selectFileRadioButton, "QT_BACKUP_BCKP_LH_ONLY_THESE_FILES"},
        {ui.documentCheckBox, "QT_BACKUP_BCKP_LH_TEXT_DOC"},
        {ui.spreadsheetsCheckBox, "QT_BACKUP_BCKP_LH_SPREADSHEETS"},
        {ui.photosCheckBox, "QT_BACKUP_BCKP_LH_PHOTOS"},
        {ui.presentationCheckBox, "QT_BACKUP_BCKP_LH_PRESENTATION"},
        {ui.videoCheckBox, "QT_BACKUP_BCKP_LH_VIDEO"},
        {ui.musicCheckBox, "QT_BACKUP_BCKP_LH_MUSIC"},
        {ui.otherCheckBox, "QT_BACKUP_BCKP_LH_OTHERS"},
        {ui.revisionNumber, "QT_BACKUP_BCKP_LH_VERSIONING"},
        {ui.revisionToKeepLabel, "QT_BACKUP_BCKP_LH_VERSIONING"},
        {ui.lastDateRadio, "QT_BACKUP_BCKP_LH_REL_DATE_FILTER"},
        {ui.calendarRadio, "QT_BACKUP_BCKP_LH_ABS_DATE_FILTER"},
        {ui.sizeFilterCheckbox, "QT_BACKUP_BCKP_LH_SIZE_FILTER"},
        {ui.liveBackupCheckBox, "QT_BACKUP_BCKP_LH_LIVEBACKUP"},
        {ui.autoSaveCheckBox, "QT_BACKUP_BCKP_LH_START_BACKUP_AUTO"},
        {ui.sizeFilterCheckboxOnline, "QT_BACKUP_BCKP_LH_SIZE_FILTER"},
        {ui.sizeFilterSelectedLabelOnline, "QT_BACKUP_BCKP_LH_SIZE_FILTER"},
        {ui.fileIntegrityCheckbox, "QT_BACKUP_BCKP_LH_VERIFY_BACKUP"},
        {ui.noMailerButton, "QT_MAIL_NOMAILER_TOOLTIP"},
        {ui.noMailerIconButton, "QT_MAIL_NOMAILER_TOOLTIP"},
    };
    // The html tags make Qt treat the tip as rich text, which wraps long lines where plain text
    // would stay on one.
    for (const auto& tip : tips)
        tip.widget->setToolTip("<html>" + settingsText(tip.key) + "</html>");
    // Passes the change on to the date field and, where the edition has them, to the default
    // profile and manager install widgets.
    emit signal_languageChanged();
}

} // namespace view
} // namespace qx
