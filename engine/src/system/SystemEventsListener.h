#pragma once
// Callbacks for system events, registered under an event identifier or a
// name. Listening starts when the listener is made and ends when it is
// destroyed (a pending call is then dropped). See VolumesChangesNotifier for
// the folding of reports and the threads callbacks run on. It may be
// destroyed from one of its own callbacks: the callback runs to its end and
// its delivery thread then ends by itself.

#include "system/SystemKeyId.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
namespace system {

namespace detail {
class VolumesChangesNotifier;
}

class SystemEventsListener {
public:
    typedef std::function<void()> Callback;

    SystemEventsListener();
    virtual ~SystemEventsListener();

    virtual void add(const std::wstring& name, const Callback& callback);
    virtual void add(SystemKeyId id, const Callback& callback);
    virtual void remove(const std::wstring& name);
    virtual void remove(SystemKeyId id);

    class SystemEventsListenerImpl;

private:
    std::shared_ptr<SystemEventsListenerImpl> impl_;
};

class SystemEventsListener::SystemEventsListenerImpl {
public:
    SystemEventsListenerImpl();
    ~SystemEventsListenerImpl();

    std::shared_ptr<detail::VolumesChangesNotifier> notifier;
};

} // namespace system
} // namespace qx
