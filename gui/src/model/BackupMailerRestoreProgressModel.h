#pragma once
// The progress of a restore of a mail program's data, counted in items and
// in folders. Offered by ModelLazyFactory::getRestoreMailerProgressModel and
// moved by BackupStartEventParser's mail-program readers; no component of
// this program starts such a restore.
//
//   startSync(kinds)           synching; signal_syncStarted(kinds)
//   setMaxItem(n)              item maximum n, item count 0;
//                              signal_syncMaxItemSetted(n)
//   setMaxFolder(n)            folder maximum n (the folder count stays);
//                              signal_syncMaxFolderSetted(n)
//   setNewProgessionItem(i)    item count + i; signal_syncProgressedItem
//   setNewProgessionFolder(i)  folder count + i; signal_syncProgressedFolder
//   endSync(status)            not synching, the four numbers 0;
//                              signal_syncEnded(status, 0, "")
//
// Threads: the GUI thread only.

#include <QObject>
#include <QString>

namespace qx {
namespace model {

class BackupMailerRestoreProgressModel : public QObject {
    Q_OBJECT

  public:
    BackupMailerRestoreProgressModel() = default;

    bool isSynching() const { return synching; }
    void startSync(int kinds);
    void setMaxItem(int count);
    void setMaxFolder(int count);
    void setNewProgessionItem(int increment);
    void setNewProgessionFolder(int increment);
    void endSync(QString status);

  signals:
    void signal_syncStarted(int kinds);
    void signal_syncEnded(QString status, int errorTypes, QString count);
    void signal_syncMaxFolderSetted(int count);
    void signal_syncMaxItemSetted(int count);
    void signal_syncProgressedFolder(int total);
    void signal_syncProgressedItem(int total);

  private:
    int maxFolder = 0;
    int maxItem = 0;
    int folderProgress = 0;
    int itemProgress = 0;
    bool synching = false;
};

} // namespace model
} // namespace qx
