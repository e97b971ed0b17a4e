#pragma once
// How a profile deletion reaches the GUI program and the engine: runs on the
// main worker, with no lock held.

#include "app/DeleteProfileEndEvent.h"
#include "events/IObserver.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace app {

// Pushes each DeleteProfileEndEvent on the event queue ("deleteprofile_end"),
// then calls the callback (when there is one) with the profile's name.
class DeleteProfileEndObserver : public events::IObserver<DeleteProfileEndEvent> {
  public:
    typedef std::function<void(const std::wstring& name)> Callback;

    DeleteProfileEndObserver(const std::shared_ptr<events::EventQueue>& eventQueue, Callback callback);
    ~DeleteProfileEndObserver() override;

    void notify(std::shared_ptr<DeleteProfileEndEvent> event) override;

  private:
    std::shared_ptr<events::EventQueue> m_eventQueue;
    Callback m_callback;
};

} // namespace app
} // namespace qx
