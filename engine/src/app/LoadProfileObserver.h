#pragma once
// How the engine facade hears the outcome of a profile loading: LOADED calls
// `loaded` with the profile just read (the facade makes it current) and then
// `done` (it pushes "profile_loaded"); any other status calls `error` with
// the status (makeProfileLoadingErrorEvent gives its event). What a callback
// throws goes on to the action, and from there to the worker.
//
// Runs on the main worker, with no lock held.

#include "app/LoadProfileEvent.h"
#include "events/IObserver.h"

#include <functional>

namespace qx {
namespace app {

class LoadProfileObserver : public events::IObserver<LoadProfileEvent> {
  public:
    typedef std::function<void(const Profile&)> Loaded;
    typedef std::function<void()> Done;
    typedef std::function<void(int status)> Error;

    LoadProfileObserver(Loaded loaded, Done done, Error error)
        : m_loaded(std::move(loaded)), m_done(std::move(done)), m_error(std::move(error))
    {
    }

    void notify(std::shared_ptr<LoadProfileEvent> outcome) override
    {
        if (!outcome)
            return;
        if (outcome->getStatus() == LoadProfileEvent::LOADED) {
            if (m_loaded)
                m_loaded(outcome->getProfile());
            if (m_done)
                m_done();
        } else if (m_error) {
            m_error(outcome->getStatus());
        }
    }

  private:
    Loaded m_loaded;
    Done m_done;
    Error m_error;
};

} // namespace app
} // namespace qx
