#pragma once
// Opens a profile on the main worker: reads its file again, checks its
// version and the password against the stored keys, and tells its observers
// the outcome (LoadProfileEvent) on the worker's thread. Loading never
// throws: every failure is an outcome. When an observer throws a standard
// exception on LOADED (the profile could not be made current), the observers
// are told again, with LOAD_FAILED; what they throw then, and what they throw
// on any other outcome, leaves execute, and the worker reports it as an
// "exception" event.
//
// Outcomes, in the order they are decided:
// - BAD_PROFILE_FILE: the file cannot be opened (it reads as empty), does not
//   parse, nests deeper than the XML reader allows, has no "profile" root or
//   no "profileinfo";
// - VERSION_MISMATCH: a version other than 1;
// - LOAD_FAILED: any other error while reading (a malformed number, ...);
// - with a password manager: LOADED when the manager accepts the file's
//   "control", "controlTest" and key derivation, else WRONG_PASSWORD (also
//   for a profile that has no password settings);
// - without one: WRONG_PASSWORD for an enciphered profile, else LOADED.
// The loaded profile is made with the stored profile's factories and edition
// and the action's manager, which it shares from then on.
//
// Threads: made on the caller's thread, executed once on the main worker.

#include "actions/IAction.h"
#include "app/LoadProfileEvent.h"
#include "app/Profile.h"
#include "events/Observable.h"

#include <memory>
#include <string>

namespace qx {
namespace app {

class PasswordManager;

class LoadProfileAction : public actions::IAction, public events::Observable<LoadProfileEvent> {
  public:
    LoadProfileAction(const Profile& profile, const std::wstring& optionsPath,
                      const std::shared_ptr<PasswordManager>& passwordManager);
    ~LoadProfileAction() override;

    void execute() override;

  private:
    std::shared_ptr<LoadProfileEvent> load() const;

    std::wstring m_optionsPath;
    Profile m_profile;
    std::shared_ptr<PasswordManager> m_passwordManager;
};

} // namespace app
} // namespace qx
