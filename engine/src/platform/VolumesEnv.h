#pragma once
// The volume service in use: the Linux one unless a test set its own
// (nullptr restores the default). Swapped under a mutex and handed out as a
// shared pointer, so a replaced service lives on while in use. Any thread.

#include "platform/Volumes.h"

#include <memory>

namespace qx {
namespace platform {

class VolumesEnv {
public:
    static std::shared_ptr<Volumes> volumes();
    static void set(std::shared_ptr<Volumes> service);

    class Scoped {
    public:
        explicit Scoped(std::shared_ptr<Volumes> service) { VolumesEnv::set(std::move(service)); }
        ~Scoped() { VolumesEnv::set(nullptr); }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;
    };
};

} // namespace platform
} // namespace qx
