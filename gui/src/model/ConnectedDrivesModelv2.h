#pragma once
// The connected-drives model. So far only its drive entry exists: one drive
// of the engine's drive list (the `drive` elements of qxBackup_GetLocalDrives),
// the texts of the attributes the program reads.

#include <QString>

namespace qx {
namespace model {

class ConnectedDrivesModelv2 {
  public:
    struct DeviceItem {
        QString path;
        QString fileSystem;
        QString vid;
        QString pid;
        QString serial;
        QString free;
        // "true" or "false" as the engine reports it.
        QString isWritable;
    };

  private:
    ConnectedDrivesModelv2() = delete;
};

} // namespace model
} // namespace qx
