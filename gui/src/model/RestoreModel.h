#pragma once
// One restore request as the restore windows prepare it: the folder to
// restore into, the "targets" text of the items to restore (handed to the
// engine as it stands), and, for a restore of single files, the full ids
// chosen, each at most once, in the order added (an id added again moves to
// the end). Nothing is checked here.
//
// Threads: the GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>

namespace qx {
namespace model {

class RestoreModel : public QObject {
    Q_OBJECT

  public:
    RestoreModel() = default;

    QString getPath() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    QString getTargets() const { return targets_; }
    void setTargets(const QString& targets) { targets_ = targets; }

    void addItemId(const QString& fullId);
    void removeItemId(const QString& fullId);
    void clearItemId() { itemIds_.clear(); }
    // The empty text for a position outside the list.
    QString getItemAt(int position) const { return itemIds_.value(position); }

  private:
    QString path_;
    QStringList itemIds_;
    QString targets_;
};

} // namespace model
} // namespace qx
