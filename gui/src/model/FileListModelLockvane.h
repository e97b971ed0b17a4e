#pragma once
// The vault main window's file list: one folder of the vault at a time,
// over the device's items (FileListModel for the source ETREE_DEVICE).
//
// Entering the vault: the model first lists the device's root; when that
// read ends and its first row is named as the vault, that row becomes the
// current folder and is listed (the path becomes [its id]). Otherwise the
// list stays at the device's root with an empty path, and nothing is
// reported.
//
// The path: the ids of the folders from the vault's folder down to the
// current one, outermost first. Every listing of the current folder
// (getFileList()) first updates it: an id already in the path cuts the path
// back to it, a new one is appended; either way signal_currentDirChanged
// carries the path, also when it did not change (a refresh).
//
// The current folder is kept as a copy of its id and name, never as a
// pointer to a row: the base frees a folder's rows when the next read
// begins.
//
// Moving about: a double click on a folder row makes it current; a folder
// chosen in the path bar (setCurrentDirectory) is current under the name
// "fake" (the bar knows only ids); a drop target (setDropDownItem) becomes
// current when it is a folder and is listed at the next refresh.
//
// Rows: selectable, draggable, drop targets, never edited in place.
//
// Threads: the GUI thread only, as the base.

#include "model/FileListModel.h"

#include <QString>
#include <QStringList>

namespace qx {
namespace model {

class FileListModelLockvane : public FileListModel {
    Q_OBJECT

  public:
    explicit FileListModelLockvane(const QString& vaultName, QObject* parent = nullptr);
    ~FileListModelLockvane() override;

    // A copy of the path (see above).
    QStringList getCurrentDirectory() const { return pathIds_; }
    // The current folder's engine id and name.
    const QString& currentId() const { return currentId_; }
    const QString& currentName() const { return currentName_; }

    using FileListModel::getFileList;
    // Updates the path for the current folder and lists it again.
    void getFileList();
    // Makes the folder with that id current and lists it.
    void setCurrentDirectory(const QString& id);
    // A folder item becomes the current folder; a file or null changes
    // nothing. Answers the current folder's id after the call.
    QString setDropDownItem(const TreeItem* item);
    void checkIdThatComposePath();
    void initFolderDisplay();

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    void signal_itemInserted(QModelIndex index, bool inserted);
    void signal_currentDirChanged(const QStringList& path);

  public slots:
    void slot_doubleClicked(QModelIndex pSelectedFile) override;
    void slot_readChildrenEnded(const QDomElement& event) override;

  private:
    void slot_initAfterProcessDone();
    void makeCurrent(const QString& id, const QString& name);

    QString currentId_;
    QString currentName_;
    QStringList pathIds_;
    QString vaultName_;
    // The device's root is being listed to find the vault's folder.
    bool enteringVault_;
};

} // namespace model
} // namespace qx
