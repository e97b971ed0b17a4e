#pragma once
// What the handler and framework application tests share: a listener whose
// notifications the test fires by hand, and the events of a queue as short
// texts ("logical_volume_added /media/KEY").

#include "events/EventQueue.h"
#include "system/SystemEventsListener.h"

#include <tinyxml.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qx {
namespace test {

class ManualListener : public system::SystemEventsListener {
  public:
    void add(const std::wstring&, const Callback&) override {}
    void add(system::SystemKeyId id, const Callback& callback) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callbacks_[id] = callback;
        everRegistered_[id] = callback;
    }
    void remove(const std::wstring&) override {}
    void remove(system::SystemKeyId id) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callbacks_.erase(id);
    }
    // Calls the registered callback, as the notifier's thread would; false
    // when none is registered.
    bool fire(system::SystemKeyId id)
    {
        Callback callback;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto it = callbacks_.find(id);
            if (it == callbacks_.end())
                return false;
            callback = it->second;
        }
        callback();
        return true;
    }
    // Calls the callback last registered under the id even after its
    // removal: a delivery already under way when the handler went.
    void fireLate(system::SystemKeyId id)
    {
        Callback callback;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            callback = everRegistered_[id];
        }
        if (callback)
            callback();
    }
    std::size_t registered()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return callbacks_.size();
    }

  private:
    std::mutex mutex_;
    std::map<system::SystemKeyId, Callback> callbacks_;
    std::map<system::SystemKeyId, Callback> everRegistered_;
};

// Each held event as "<type>" or "<type> <path>" (the attribute "path" or
// "installationPath").
inline std::vector<std::string> drainEvents(events::EventQueue& queue)
{
    std::vector<std::string> texts;
    for (const auto& event : queue.pop(100000)) {
        TiXmlElement element("event");
        event->save(element);
        std::string text = event->getType();
        for (const char* name : {"path", "installationPath"})
            if (const char* value = element.Attribute(name))
                text += std::string(" ") + value;
        texts.push_back(text);
    }
    return texts;
}

} // namespace test
} // namespace qx
