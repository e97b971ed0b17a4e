/*
 * Answers the product line from a replaceable function, falling back to CoreRes while that
 * function is empty.
 */
#include "tools/BrandingSource.h"

#include "coreres/CoreRes.h"

#include <mutex>

namespace qx {
namespace tools {

namespace {

std::mutex s_mutex;
std::function<std::wstring()> s_source;

} // namespace

std::wstring BrandingSource::current()
{
    std::function<std::wstring()> source;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // Copied so that the call happens outside the mutex; a source may then call set itself
        // without deadlock.
        source = s_source;
    }
    return source ? source() : coreres::CoreRes::getBranding();
}

void BrandingSource::set(std::function<std::wstring()> source)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_source = std::move(source);
}

} // namespace tools
} // namespace qx
