/*
 * Collects what to restore and where, and hands the result over in two shared models. Ticks in the
 * tree come back through signal_folderChecked, after which the options model decides whether OK is
 * available. The two radio buttons control the destination row, and slot_clickOkButton() turns
 * that row into the path of the restore model. The caller reads that model once the dialog has
 * been accepted.
 */
#include "view/settings/RestoreWidget.h"

#include "ui_RestoreWidget.h"

#include "core/AppActionController.h"
#include "model/BackupOptionsModel.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "model/RestoreModel.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/TreeViewWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// The default chooser. It has the signature of FolderChooser, so slot_openFileSystemDialog() can
// call either one through the same expression.
QString chooseFolder(QWidget* parent, const QString& caption)
{
    return QFileDialog::getExistingDirectory(parent, caption, QString(), QFileDialog::ShowDirsOnly);
}

// Shared by all the restore dialogs of the process, not kept per dialog; null selects
// chooseFolder().
RestoreWidget::FolderChooser s_folderChooser = nullptr;

} // namespace

RestoreWidget::RestoreWidget(QSharedPointer<model::BackupOptionsModel> options, model::ETREE_SRC source,
                             QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), optionsModel_(options), ui_(new Ui::RestoreWidget),
      content_(new QWidget)
{
    // The form is built on a separate content widget, which the frame then receives through
    // setWidget().
    ui_->setupUi(content_.data());
    setWidget(content_, false);
    setOKCancelButton(OkCancelButtons);
    translateButton(QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE"),
                    QStringLiteral("BCKP_G_CANCEL"), QString());

    // Must exist before the connections and before slot_localize() at the end, which writes the
    // tree's header text through it.
    treeModel_.reset(
        new model::OptionFolderTreeModelBackup(source, options, QString(), true, false, nullptr));
    treeView_ = new TreeViewWidget(treeModel_);
    treeView_->header()->setObjectName(QStringLiteral("restoreTreeViewHeader"));
    treeView_->setObjectName(QStringLiteral("treeWidget"));
    ui_->treeLayout_2->addWidget(treeView_);

    restoreModel_.reset(new model::RestoreModel);

    connect(ui_->fileOriginalRadioButton, &QRadioButton::toggled, this,
            &RestoreWidget::slot_radioButtonToggled);
    connect(ui_->fileSelectRadioButton, &QRadioButton::toggled, this,
            &RestoreWidget::slot_radioButtonToggled);
    connect(ui_->fileBrowseButton, &QPushButton::clicked, this, &RestoreWidget::slot_openFileSystemDialog);
    connect(treeModel_.data(), &model::OptionFolderTreeModelBackup::signal_folderChecked, this,
            &RestoreWidget::slot_enableRestoreButton);

    // Done after the connections, so that a change of state reaches slot_radioButtonToggled().
    ui_->fileSelectRadioButton->toggle();
    slot_localize();
}

RestoreWidget::~RestoreWidget() = default;

void RestoreWidget::initRestorePopup()
{
    ui_->fileSelectRadioButton->setChecked(true);
    // Set explicitly because toggled is emitted only on a change: if the button above was already
    // checked, slot_radioButtonToggled() does not run.
    ui_->fileOtherLocationWidget->setEnabled(true);
    ui_->fileDestinationLineEdit->clear();
}

void RestoreWidget::setRestoreToOriginalLocation(bool allowed, bool hideButtons)
{
    // Only availability changes here; the checked choice stays as it is, and initRestorePopup() is
    // what sets it back to another folder.
    ui_->fileOriginalRadioButton->setEnabled(allowed);
    ui_->fileOriginalRadioButton->setVisible(!hideButtons);
    ui_->fileSelectRadioButton->setVisible(!hideButtons);
    // The empty text removes a tool tip left by an earlier call that did not allow the original
    // location.
    ui_->fileOriginalRadioButton->setToolTip(
        allowed ? QString()
                : QStringLiteral("<html>") +
                      AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_LH_RESTORE_VISIT")) +
                      QStringLiteral("</html>"));
}

QSharedPointer<model::RestoreModel> RestoreWidget::getRestoreModel() const
{
    return restoreModel_;
}

void RestoreWidget::setFolderChooserForTesting(FolderChooser chooser)
{
    s_folderChooser = chooser;
}

void RestoreWidget::closeEvent(QCloseEvent* event)
{
    // The frame refuses a close; this dialog simply ends as rejected.
    QDialog::closeEvent(event);
}

void RestoreWidget::showEvent(QShowEvent* event)
{
    QxWindow::showEvent(event);
    // Read again at each showing, since the shared options may have changed while the dialog was
    // hidden. Without options OK stays disabled.
    activateOkButton(optionsModel_ && optionsModel_->hasTargetsIncluded());
    // Connected before the initialisation starts, so that a tree that is
    // ready at once is expanded too.
    connect(treeModel_.data(), qOverload<>(&model::OptionFolderTreeModelBackup::signal_treeInitialized), this,
            &RestoreWidget::slot_expandTree, Qt::UniqueConnection);
    // The unique connection above means that a second showing before the tree has reported adds no
    // second call of slot_expandTree().
    treeModel_->InitAllFolderDisplay(false);
}

void RestoreWidget::slot_expandTree()
{
    // Depth counts from 0 at the top level, so 3 opens the items of four levels, 0 to 3.
    treeView_->expandToDepth(3);
    // Later reports then leave the folding chosen by the user alone, until the next showEvent()
    // connects again.
    disconnect(treeModel_.data(), qOverload<>(&model::OptionFolderTreeModelBackup::signal_treeInitialized),
               this, &RestoreWidget::slot_expandTree);
}

void RestoreWidget::slot_enableRestoreButton()
{
    activateOkButton(optionsModel_ && optionsModel_->hasTargetsIncluded());
}

void RestoreWidget::slot_radioButtonToggled(bool checked)
{
    // Both buttons report here, when checked and when unchecked. Of these four cases only the
    // original location becoming checked enters this branch; the other three enable the row. A
    // direct call has no sender() and also enables it.
    if (sender() == ui_->fileOriginalRadioButton && checked) {
        ui_->fileDestinationLineEdit->clear();
        // The row is settled before the warning, which blocks until the user closes it.
        ui_->fileOtherLocationWidget->setEnabled(false);
        showMessage(Warning, "QT_BCKP_RESTORE_OVER_WRITE_WARNING");
        return;
    }
    ui_->fileOtherLocationWidget->setEnabled(true);
}

void RestoreWidget::slot_openFileSystemDialog()
{
    const QString caption = AppActionController::translate(QStringLiteral("QT_SYNC_EXPORT_SELECT_FOLDER"));
    const QString folder =
        (s_folderChooser ? s_folderChooser : &chooseFolder)(QApplication::activeWindow(), caption);
    if (!folder.isEmpty())
        ui_->fileDestinationLineEdit->setText(folder);
}

void RestoreWidget::slot_clickOkButton()
{
    QString destination;
    if (!ui_->fileOriginalRadioButton->isChecked()) {
        // A folder that went away since it was chosen would give an empty
        // canonical path, which means the original location.
        const QFileInfo folder(ui_->fileDestinationLineEdit->text());
        // A path such as /data/a/../b becomes /data/b when that folder exists. If it was deleted,
        // isDir() is false, the destination stays empty and the error below is shown.
        destination = folder.isDir() ? folder.canonicalFilePath() : QString();
        if (ui_->fileDestinationLineEdit->text().isEmpty() || destination.isEmpty()) {
            showMessage(Error, "QT_SYNC_EXPORT_SELECT_FOLDER");
            return;
        }
    }
    // For the original location the destination is still the empty string it started as. The path
    // is stored before accept() so that it is in place when the caller's modal call returns.
    restoreModel_->setPath(destination);
    accept();
}

void RestoreWidget::slot_localize()
{
    ui_->fileOriginalRadioButton->setText(
        AppActionController::translate(QStringLiteral("QT_BCKP_RESTORE_DEFAULT_LOCATION")));
    ui_->fileSelectRadioButton->setText(
        AppActionController::translate(QStringLiteral("QT_BCKP_RESTORE_ADVANCED_LOCATION")));
    ui_->fileDestinationLabel->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_HEADER_TYPE")));
    ui_->fileBrowseButton->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_BUTTONCHANGEPATH")));
    treeModel_->setHeadetText(
        AppActionController::translate(QStringLiteral("QT_BCKP_RESTORE_CHOOSE_FILE_FOLDER")));
    ui_->fileRestoreLocationLabel->setText(
        AppActionController::translate(QStringLiteral("QT_SYNC_SELECT_DEST_FOLDER")));
}

// Runs the message in its own event loop and returns only when it is closed, so callers put their
// widgets in order first.
void RestoreWidget::showMessage(QxWindow::TypeMessage type, const char* key)
{
    MessageDialog message;
    message.setOKCancelButton(OkButton);
    message.setTypeTitleMessage(type);
    message.setInfo(QString::fromLatin1(key), true);
    message.exec();
}

} // namespace view
} // namespace qx
