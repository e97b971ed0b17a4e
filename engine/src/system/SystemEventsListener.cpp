/*
 * Forwards registrations and removals to one VolumesChangesNotifier, which is created and started
 * together with the listener. No lock is taken here: ordering between threads is left to the
 * notifier's own mutex.
 */
#include "system/SystemEventsListener.h"

#include "system/detail/VolumesChangesNotifier.h"

namespace qx {
namespace system {

SystemEventsListener::SystemEventsListenerImpl::SystemEventsListenerImpl()
    : notifier(std::make_shared<detail::VolumesChangesNotifier>())
{
    notifier->run();
}

// Ends listening only; calls already pending are dropped when the last reference to the notifier
// goes.
SystemEventsListener::SystemEventsListenerImpl::~SystemEventsListenerImpl() { notifier->stop(); }

SystemEventsListener::SystemEventsListener() : impl_(std::make_shared<SystemEventsListenerImpl>()) {}

SystemEventsListener::~SystemEventsListener() = default;

void SystemEventsListener::add(const std::wstring& name, const Callback& callback) { impl_->notifier->add(name, callback); }
void SystemEventsListener::add(SystemKeyId id, const Callback& callback) { impl_->notifier->add(id, callback); }
void SystemEventsListener::remove(const std::wstring& name) { impl_->notifier->remove(name); }
void SystemEventsListener::remove(SystemKeyId id) { impl_->notifier->remove(id); }

} // namespace system
} // namespace qx
