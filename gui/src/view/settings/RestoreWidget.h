#pragma once
// The restore dialog: the backed-up items of one source in a checkable
// tree, above the choice of where they go (their original location, or a
// folder the user picks with the system's folder chooser). A frame dialog
// with OK (labelled as a restore) and Cancel, run modally by its caller:
// accepted means restore, rejected (Cancel or the close box) means nothing.
//
// The dialog calls no engine function itself: its tree model loads the
// items and writes the check states into the caller's options model; the
// dialog makes a restore request (getRestoreModel) and sets only its
// destination path, which the caller reads after acceptance together with
// the options' targets.
//
// Its promises:
// - OK is enabled while at least one item is checked (on showing and after
//   each check change).
// - Each showing initialises the tree and expands it to depth 3 once, when
//   the tree reports its initialisation; later loads do not expand it.
// - Choosing the original location empties the destination field, disables
//   the folder row and shows the overwrite warning (a modal message box),
//   each time it becomes checked; choosing another folder enables the row.
// - The folder chooser fills the field only when the user chose a folder;
//   cancelling keeps what was there.
// - OK with "another folder" accepts only a folder that exists when OK is
//   pressed: the destination is its canonical path (links resolved). An
//   empty field, or a path that is no longer a folder, is refused with the
//   error "QT_SYNC_EXPORT_SELECT_FOLDER" and the dialog stays open with its
//   choices, so that an empty path, which means the original location,
//   never reaches the request by accident. With the original location the
//   destination is the empty path.
//
// Threads: the GUI thread only.

#include "model/TreeItem.h"
#include "view/frame/QxWindow.h"

#include <QSharedPointer>

#include <memory>

namespace Ui {
class RestoreWidget;
}

namespace qx {
namespace model {
class BackupOptionsModel;
class OptionFolderTreeModelBackup;
class RestoreModel;
} // namespace model

namespace view {

class TreeViewWidget;

class RestoreWidget : public QxWindow {
    Q_OBJECT

  public:
    // Asks the user for a folder: the chosen folder, empty when cancelled.
    typedef QString (*FolderChooser)(QWidget* parent, const QString& caption);

    RestoreWidget(QSharedPointer<model::BackupOptionsModel> options, model::ETREE_SRC source,
                  QWidget* parent);
    ~RestoreWidget() override;

    // A new restore: another folder chosen and enabled, the field empty.
    void initRestorePopup();
    // The original location may be chosen only when allowed (otherwise its
    // tool tip says why); hideButtons hides both choices.
    void setRestoreToOriginalLocation(bool allowed, bool hideButtons);
    QSharedPointer<model::RestoreModel> getRestoreModel() const;

    QSharedPointer<model::OptionFolderTreeModelBackup> treeModel() const { return treeModel_; }
    TreeViewWidget* treeView() const { return treeView_; }

    // Tests: what asks for a folder (null: QFileDialog::getExistingDirectory,
    // folders only).
    static void setFolderChooserForTesting(FolderChooser chooser);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private slots:
    void slot_radioButtonToggled(bool checked);
    void slot_openFileSystemDialog();
    void slot_clickOkButton() override;
    void slot_localize();
    void slot_enableRestoreButton();
    void slot_expandTree();

  private:
    void showMessage(QxWindow::TypeMessage type, const char* key);

    QSharedPointer<model::BackupOptionsModel> optionsModel_;
    QSharedPointer<model::OptionFolderTreeModelBackup> treeModel_;
    QSharedPointer<model::RestoreModel> restoreModel_;
    std::unique_ptr<Ui::RestoreWidget> ui_;
    QSharedPointer<QWidget> content_;
    TreeViewWidget* treeView_ = nullptr;
};

} // namespace view
} // namespace qx
