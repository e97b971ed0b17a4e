#pragma once
// The vault's path bar: above the file list, the chain of folders from the
// vault's folder down to the listed one. A folder picture, one flat
// link-like button per folder (its name), a ">" after each; when the chain
// needs more room than the bar's parent offers (its width less twice the
// picture's), the leftmost buttons and separators give way to a back button
// " << " right after the picture, always followed by a folder button.
//
// The bar keeps only the folder ids: every rebuild asks the engine for all
// the chain's names in one synchronous readItems. An engine error, an answer
// without "items", or fewer names than ids leave the picture alone (the ids
// are kept, the back button hidden); nothing is reported.
//
// Clicks: a folder button emits signal_folderSelected(its id), except the
// current folder's (the last), which emits nothing and is not underlined;
// " << " emits the parent of the current folder (the chain less its last
// id), whether or not that folder's button is shown; with one id it does
// nothing. The bar does not rebuild on a click: the new chain comes back
// through slot_buildPath. Replaced buttons are deleted later, never inside
// their own click.
//
// Resizing: a chain that is elided, or no longer fits, is rebuilt (and the
// names read again) once per event-loop turn however many resizes came.
//
// Threads: the GUI thread only; the engine is called synchronously.

#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace qx {
namespace core {
class BackupActionController;
}
namespace view {
namespace widget {

class PathFinder : public QWidget {
    Q_OBJECT

  public:
    PathFinder(const QStringList& path, QWidget* parent = nullptr);
    ~PathFinder() override;

    // The folder names of a readItems answer, in document order.
    static QStringList getInfo(const QString& answer);
    const QStringList& folderIds() const { return folderIds_; }

  signals:
    void signal_folderSelected(QString id);

  public slots:
    void slot_buildPath(const QStringList& pPath);
    void slot_goToParentFolder();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private slots:
    void slot_navigateToFolder();

  private:
    void initPath();
    int parentWidth() const;
    void removeFromRow(QWidget* widget);

    QStringList folderIds_;
    QPointer<QWidget> buttonsWidget_;
    QPointer<QHBoxLayout> buttonsLayout_;
    QPointer<QLabel> folderIcon_;
    QPointer<QPushButton> backButton_;
    QSharedPointer<core::BackupActionController> backupActionController_;
    int usedWidth_;
    int availableWidth_;
    // The folder buttons and separators of the row, in row order.
    QList<QWidget*> pathWidgets_;
    bool rebuildQueued_;
};

} // namespace widget
} // namespace view
} // namespace qx
