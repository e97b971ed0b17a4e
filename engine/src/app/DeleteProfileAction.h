#pragma once
// Deletes one profile from the store on the main worker: pushes
// "deleteprofile_begin", removes the profile's folder with everything in it
// (IProfileDao::remove), and tells its observers with a DeleteProfileEndEvent
// (DeleteProfileEndObserver pushes it as "deleteprofile_end"). Every failure
// is pushed as "deleteprofile_error" with the error's text; nothing is
// thrown from execute.
//
// The open profile is never deleted: when the deletion runs, `isOpen` (when
// given) is asked about the name, and a profile open at that moment (also one
// opened by a load queued before this action) gives "deleteprofile_error"
// with the message "The profile is open" and nothing is removed. A profile
// the store does not list gives the store's error ("Profile doesn't exist").
// What the store removed before a failure stays removed.
//
// Threads: made on the caller's thread, executed once on the main worker;
// the observers run there, with no lock held.

#include "actions/IAction.h"
#include "app/DeleteProfileEndEvent.h"
#include "events/Observable.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace app {

class IProfileDao;

class DeleteProfileAction : public actions::IAction, public events::Observable<DeleteProfileEndEvent> {
  public:
    typedef std::function<bool(const std::wstring& name)> IsOpen;

    DeleteProfileAction(const std::wstring& name, const std::shared_ptr<IProfileDao>& profileDao,
                        const std::shared_ptr<events::EventQueue>& eventQueue, IsOpen isOpen = IsOpen());
    ~DeleteProfileAction() override;

    void execute() override;

  private:
    std::shared_ptr<IProfileDao> m_profileDao;
    std::wstring m_name;
    std::shared_ptr<events::EventQueue> m_eventQueue;
    IsOpen m_isOpen;
};

} // namespace app
} // namespace qx
