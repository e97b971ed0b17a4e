/*
 * Builds four ready-to-capture widgets for screenshots: the bare settings form, a date field with
 * its calendar, the restore dialog and the settings window. The first two need no engine data. The
 * last two register canned answers with the fake engine, build an options model, show the widget,
 * and then feed it folder listings through settingsRead. The order matters there: answers are set
 * before the widget is built, and a folder's listing follows the expansion of that folder where
 * the code expands it. Each builder returns a raw pointer to the widget it created.
 */
#include "SettingsSample.h"

#include "FakeEngine.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "support/FolderTreeFixtures.h"
#include "view/frame/TreeViewWidget.h"
#include "view/settings/AdvancedOptionsWidgetWindow.h"
#include "view/settings/AdvancedSettingsWidget.h"
#include "view/settings/CalendarWidget.h"
#include "view/settings/GraphicalCalendarDialog.h"
#include "view/settings/RestoreWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace screenshots {

namespace {

using qx::core::AppActionController;

// The texts the panel gives its form: object name, catalogue key.
const char* const kFormTexts[][2] = {
    {"allFileRadioButton", "BCKP_ADVANCED_SETTINGS_PANEL_ALL_FILES"},
    {"noDateFilterRadio", "BCKP_ADVANCED_SETTINGS_PANEL_NO_DATE_FILTERS"},
    {"selectFileRadioButton", "BCKP_ADVANCED_SETTINGS_PANEL_ONLY_THESE_FILES"},
    {"documentCheckBox", "BCKP_ADVANCED_SETTINGS_PANEL_TEXT_DOC"},
    {"videoCheckBox", "BCKP_ADVANCED_SETTINGS_PANEL_VIDEOS"},
    {"spreadsheetsCheckBox", "BCKP_ADVANCED_SETTINGS_PANEL_SPREADSHEETS"},
    {"photosCheckBox", "BCKP_ADVANCED_SETTINGS_PANEL_PHOTOS"},
    {"otherCheckBox", "BCKP_ADVANCED_SETTINGS_PANEL_OTHERS"},
    {"musicCheckBox", "BCKP_ADVANCED_SETTINGS_PANEL_MUSIC"},
    {"presentationCheckBox", "BCKP_ADVANCED_SETTINGS_PANEL_PRESENTATIONS"},
    {"calendarRadio", "BCKP_ADVANCED_SETTINGS_PANEL_ABS_DATE_FILTER"},
    {"fileIntegrityCheckbox", "QT_BCKP_VERIFY_BACKUP"},
    {"autoSaveCheckBox", "BCKP_ADVANCED_SETTINGS_PANEL_AUTO_START"},
    {"liveBackupCheckBox", "BCKP_ADVANCED_SETTINGS_PANEL_LIVEBACKUP"},
    {"revisionToKeepLabel", "BCKP_ADVANCED_SETTINGS_PANEL_REVISIONS"},
    {"dateFilterLabel", "BCKP_ADVANCED_SETTINGS_PANEL_FILTERS_BY_DATE"},
    {"sizeFilterLabel", "BCKP_ADVANCED_SETTINGS_PANEL_FILTERS_BY_SIZE"},
    {"OptionsLabel", "BCKP_ADVANCED_SETTINGS_PANEL_GLOBAL_OPTIONS"},
    {"lastDateRadio", "BCKP_ADVANCED_SETTINGS_PANEL_REL_DATE_FILTER"},
    {"sizeFilterCheckbox", "BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER"},
    {"requierementSpaceLabel", "BCKP_G_DATA_SELECTED"},
    {"sizeSpaceLabel2", "BCKP_G_MB"},
    {"sizeFilterSelectedLabel", "BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_500KB"},
    {"dateFilterSelectedLabel", "BCKP_ADVANCED_SETTINGS_PANEL_DATE_FILTER_ONE_DAY"},
    {"onlineGeneralLbl", "QT_BACKUP_BCKP_ONLINE_MAIN_OPTIONS_LABEL"},
    {"sizeFilterCheckboxOnline", "QT_BACKUP_BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER"},
    {"sizeFilterSelectedLabelOnline", "BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_500KB"},
    {"backupManagerLabel", "QT_BCKP_OPTIONS_BACKUPMANAGER_TITLE"},
    {"selectTypeLabel", "BCKP_ADVANCED_SETTINGS_PANEL_FILE_TYPES"},
};

// One read of the engine, handed to the controller's poller.
void settingsRead(const QString& parent, const QString& items)
{
    // The event has to be queued before the poll, which is called by hand here instead of waiting
    // for a timer to fire. The parent string names the folder being listed, and the items string
    // may join several folder items.
    qx::fake::pushEvent(qx::test::readEvents(parent, items).toStdWString());
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
}

} // namespace

// Shows the form without the panel object that normally drives it, so the texts and tab titles
// have to be filled in here. The page argument is the tab index to show once the extra tabs are
// gone, 0 for files or 1 for settings. The panel has no parent, so the caller owns it.
QWidget* settingsFormSample(int page)
{
    auto* panel = new QWidget;
    qx::view::AdvancedSettingsWidget::setupForm(panel);
    for (const auto& text : kFormTexts) {
        // The result is used unchecked, so each object name in kFormTexts must exist in the form
        // that setupForm creates. Renaming a widget in the form means renaming it in the table
        // too.
        QWidget* widget = panel->findChild<QWidget*>(QString::fromLatin1(text[0]));
        // Setting the text by property name lets one loop serve labels, radio buttons and check
        // boxes, which share no base class with a setText method.
        widget->setProperty("text", AppActionController::translate(QString::fromLatin1(text[1])));
    }
    auto* tabs = panel->findChild<QTabWidget*>("tabWidget");
    tabs->setTabText(0, AppActionController::translate("QT_BACKUP_BCKP_ONLINE_DRIVE_BACKUP_FILES_LABEL"));
    tabs->setTabText(1, AppActionController::translate("QT_BACKUP_BCKP_ONLINE_DRIVE_BACKUP_SETTINGS_LABEL"));
    // The panel takes out the online page, and the mail page in editions
    // without mail backup.
    tabs->removeTab(3);
    // The higher index goes first because removing a tab moves the later ones down by one. If 2
    // went first, the old tab 3 would become tab 2 and removeTab(3) would no longer reach it.
    tabs->removeTab(2);
    tabs->setCurrentIndex(page);
    return panel;
}

QWidget* calendarOpenSample()
{
    // Set on the shared controller before the widgets are built, so it stays in force after this
    // function returns.
    AppActionController::getInstance()->setLanguage("EN");
    auto* window = new QWidget;
    window->setObjectName("calendarSample");
    auto* rows = new QVBoxLayout(window);
    auto* frame = new QWidget;
    // Reserves at least 175 by 32 pixels for the field's row in the column layout.
    frame->setMinimumSize(175, 32);
    rows->addWidget(frame);
    auto* field = new qx::view::CalendarWidget(frame, window, true);
    field->setDate("20260314");
    field->slot_localize();
    // The pop-up, drawn inside the sample so that one picture holds both.
    qx::view::GraphicalCalendarDialog* popup = field->popup();
    // Plain widget flags make the calendar an embedded child instead of a window of its own.
    // Changing the flags hides a widget in Qt, so the show call below is needed for it to appear
    // along with the sample.
    popup->setWindowFlags(Qt::Widget);
    rows->addWidget(popup);
    popup->show();
    return window;
}

QWidget* restoreDialogSample()
{
    // Documents and its Letters chosen, Pictures in part, the rest not.
    using qx::test::Inclusion;
    // Partial is matched on the exact path, Checked on a prefix. So /Anna/Documents/Letters comes
    // out Checked through its parent's path, while /Anna/Pictures/Holidays and /Anna/Music fall
    // through to Unchecked.
    qx::fake::setAnswer("qxBackup_GetUriInclusionState", qx::test::inclusionAnswer([](const QString& uri) {
                            if (uri == "/Anna/Pictures" || uri == "/Anna")
                                return Inclusion::Partial;
                            return uri.startsWith("/Anna/Documents") ? Inclusion::Checked
                                                                     : Inclusion::Unchecked;
                        }));
    const QSharedPointer<qx::model::BackupOptionsModel> options =
        qx::test::localOptionsWithTargets({"/Anna/Documents"});

    auto* dialog = new qx::view::RestoreWidget(options, qx::model::ETREE_LOCALHOST, nullptr);
    dialog->initRestorePopup();
    dialog->setRestoreToOriginalLocation(false, false);
    dialog->show();
    // The listings go from the top down: first the root, which yields Anna, then Anna's own
    // children, so that a parent is listed before what lies inside it.
    settingsRead("LHOSTPFS:", qx::test::localFolderItem("/Anna"));
    settingsRead("LHOSTPFS:/Anna/", qx::test::localFolderItem("/Anna/Documents") +
                                        qx::test::localFolderItem("/Anna/Music") +
                                        qx::test::localFolderItem("/Anna/Pictures"));
    // The user opens Documents and Pictures.
    const QSharedPointer<qx::model::OptionFolderTreeModelBackup> tree = dialog->treeModel();
    // The row numbers used from here on depend on the listing above: Anna is row 0 at the top, and
    // below her Documents is 0, Music 1 and Pictures 2. Adding or reordering folders there means
    // adjusting these rows.
    const QModelIndex anna = tree->index(0, 0);
    dialog->treeView()->expand(tree->index(0, 0, anna));
    dialog->treeView()->expand(tree->index(2, 0, anna));
    // Supplies the children of the two folders just expanded, each under its own parent path.
    settingsRead("LHOSTPFS:/Anna/Documents/", qx::test::localFolderItem("/Anna/Documents/Letters") +
                                                  qx::test::localFolderItem("/Anna/Documents/Accounts"));
    settingsRead("LHOSTPFS:/Anna/Pictures/", qx::test::localFolderItem("/Anna/Pictures/Holidays"));
    dialog->findChild<QLineEdit*>("fileDestinationLineEdit")->setText("/home/anna/Restored");
    return dialog;
}

// Fills an online and a local rule with the same choices, then opens the window on the one that
// online selects. Both sizes are in MiB, but they are passed on differently: the free space goes
// into the device answer as it is, the estimate is converted to bytes.
QWidget* settingsWindowSample(bool online, quint64 estimateMiB, quint64 freeMiB)
{
    using qx::test::Inclusion;
    // Unlike in the restore sample, Pictures has no partial state here, so only Anna is Partial
    // and only paths starting with /Anna/Documents are Checked.
    qx::fake::setAnswer("qxBackup_GetUriInclusionState", qx::test::inclusionAnswer([](const QString& uri) {
                            if (uri == "/Anna")
                                return Inclusion::Partial;
                            return uri.startsWith("/Anna/Documents") ? Inclusion::Checked
                                                                     : Inclusion::Unchecked;
                        }));
    // Capacity is derived as four times the free space, so the device always appears three
    // quarters full: 1000 free gives a capacity of 4000.
    qx::fake::setAnswer("qxBackup_GetDeviceCapacity",
                        qx::fake::Answer(QString("<engine><device capacity=\"%1\" free=\"%2\"/></engine>")
                                             .arg(freeMiB * 4)
                                             .arg(freeMiB)
                                             .toStdWString()));
    const QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setProfileName("Anna");
    // The figure is 5 × 1024 × 1024 × 1024.
    profile->setTotalOnlineSpace("5368709120");
    const QSharedPointer<qx::model::BackupOptionsModel> options = profile->getOptionModel();
    // Clears whatever rules the model starts with, so that the loop leaves exactly one per
    // location.
    options->removeAllSyncRules();
    for (const qx::model::SyncRuleLocation location : {qx::model::ONLINE, qx::model::LOCAL}) {
        options->addSyncRule(
            QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(location, qx::model::FILE)));
        // The setters below take no location, so the new rule has to be added and selected before
        // they are called.
        options->selectSyncRuleLocation(location);
        // Borrows the targets from a temporary options model built by the fixture, which is
        // discarded after this statement.
        options->setTargets(qx::test::localOptionsWithTargets({"/Anna/Documents"})->getTargets());
        options->selectAllFiles(false);
        options->selectSomeFiles(true);
        options->selectDocumentFiles(true);
        options->selectPhotosFiles(true);
        options->selectMusiqueFiles(true);
        options->setCustomFileExtension("zip,iso");
        // Both limits are 100 × 1024 × 1024, that is 100 MiB in bytes.
        options->selectSizeFilter(true, true, "104857600", "104857600");
        options->selectRelativeDateFilter(true, "30");
    }
    options->setNbRevisionsToKeep(5);
    options->setLiveBackup(true);

    auto* window = new qx::view::AdvancedOptionsWidgetWindow(profile, nullptr);
    const qx::model::SyncRuleLocation location = online ? qx::model::ONLINE : qx::model::LOCAL;
    // The loop ends with LOCAL selected, so the wanted location must be selected again. The tab
    // list is then updated with the same value, keeping the visible tabs in step with the selected
    // rule.
    options->selectSyncRuleLocation(location);
    window->getAdvancedSettingWidget()->updateTabList(location);
    window->show();
    settingsRead("LHOSTPFS:", qx::test::localFolderItem("/Anna"));
    // The user opens Anna.
    const QSharedPointer<qx::model::OptionFolderTreeModelBackup> tree =
        window->getAdvancedSettingWidget()->treeModel();
    // Anna is row 0 of the root listing read just above, so that read must come before this call.
    window->getAdvancedSettingWidget()->treeView()->expand(tree->index(0, 0));
    settingsRead("LHOSTPFS:/Anna/", qx::test::localFolderItem("/Anna/Documents") +
                                        qx::test::localFolderItem("/Anna/Music") +
                                        qx::test::localFolderItem("/Anna/Pictures"));
    // The shift by 20 turns MiB into bytes, so 3 becomes 3145728. Values of 2 to the power 44 or
    // more would lose their high bits.
    options->updateSizeEstimated(estimateMiB << 20);
    return window;
}

} // namespace screenshots
