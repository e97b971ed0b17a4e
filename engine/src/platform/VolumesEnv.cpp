/*
 * Keeps one process-wide volume service, made on the first request and again after set(nullptr);
 * creation happens under the mutex, so threads asking at once share one instance.
 */
#include "platform/VolumesEnv.h"

#include "platform/linux/LinuxVolumes.h"

#include <mutex>

namespace qx {
namespace platform {

namespace {

std::mutex s_mutex;
std::shared_ptr<Volumes> s_volumes;

} // namespace

std::shared_ptr<Volumes> VolumesEnv::volumes()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_volumes)
        s_volumes = std::make_shared<LinuxVolumes>();
    return s_volumes;
}

void VolumesEnv::set(std::shared_ptr<Volumes> service)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_volumes = std::move(service);
}

} // namespace platform
} // namespace qx
