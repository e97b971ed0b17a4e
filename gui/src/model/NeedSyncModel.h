#pragma once
// Remembers that the user touched a backup option: the settings panel
// connects the changes of its controls to a slot. Starts false and stays
// true once raised.
//
// Threads: the GUI thread only.

#include <QObject>

namespace qx {
namespace model {

class NeedSyncModel : public QObject {
    Q_OBJECT

  public:
    NeedSyncModel() = default;

    bool isSyncNeeded() const { return syncNeeded; }

  public slots:
    void slot_setSyncNeeded() { syncNeeded = true; }
    // For value changes; the value is not used.
    void slot_setSyncNeeded(int) { syncNeeded = true; }

  private:
    bool syncNeeded = false;
};

} // namespace model
} // namespace qx
