#pragma once
// The desktop editions' volume handler: on every notification it compares
// the drive list it remembers with the current one and reports each drive
// that went away as "logical_volume_removed" and each new one as
// "logical_volume_added" (drives told apart by their root path text), in
// that order, whichever kind of notification asked. The remembered list
// then becomes the current one. A changed description alone reports nothing.
//
// Threads: notifications are serialised by one lock shared by every
// instance, held while the events are pushed.

#include "application/AbstractSystemEventsHandler.h"
#include "tools/LogicalDrive.h"

#include <vector>

namespace qx {
namespace application {

class SystemEventsHandler : public AbstractSystemEventsHandler {
  public:
    // Remembers the current drive list, then listens.
    SystemEventsHandler(std::shared_ptr<system::SystemEventsListener> listener,
                        std::shared_ptr<events::EventQueue> queue);
    ~SystemEventsHandler() override;

    void systemMessageLogicalVolumeAdded() override;
    void systemMessageLogicalVolumeRemoved() override;

    struct Difference {
        std::vector<tools::LogicalDrive> vanished; // in remembered order
        std::vector<tools::LogicalDrive> appeared; // in current order
    };
    static Difference driveListDiff(const std::vector<tools::LogicalDrive>& remembered,
                                    const std::vector<tools::LogicalDrive>& current);

  private:
    void systemMessageLogicalEvent();

    std::vector<tools::LogicalDrive> m_drives; // under the notification lock
};

} // namespace application
} // namespace qx
