#pragma once
// The outcome of one profile loading (LoadProfileAction), handed to the
// action's observers only; never queued. It carries the profile just read
// for LOADED and the profile handed to the action for every other status.
//
// makeProfileLoadingErrorEvent is the one mapping from a failed status to
// what the GUI program receives: VERSION_MISMATCH "engine_need_update",
// WRONG_PASSWORD "wrong_password", LOAD_FAILED and BAD_PROFILE_FILE
// "Options_File_Missing" (the GUI offers to open another profile; a file
// that no longer parses must not leave it waiting), anything else nothing.
//
// A plain value; any thread.

#include "app/Profile.h"

#include <memory>

namespace qx {
namespace events {
class IEvent;
}

namespace app {

class LoadProfileEvent {
  public:
    enum Status : int {
        LOADED = 0,
        LOAD_FAILED = 1,
        VERSION_MISMATCH = 2,
        BAD_PROFILE_FILE = 3,
        WRONG_PASSWORD = 4
    };

    LoadProfileEvent(const Profile& profile, Status status) : m_profile(profile), m_status(status) {}

    const Profile& getProfile() const { return m_profile; }
    Status getStatus() const { return m_status; }

  private:
    Profile m_profile;
    Status m_status;
};

// The event for a failed status (see above); an empty pointer for LOADED and
// for a number that is no status.
std::shared_ptr<events::IEvent> makeProfileLoadingErrorEvent(int status);

} // namespace app
} // namespace qx
