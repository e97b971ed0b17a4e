/*
 * Adds only construction and destruction, so a change to an answer in OrbeliOnlineBranding changes
 * this edition as well.
 */
#include "branding/OrbeliOnlineStorageBranding.h"

namespace qx {
namespace branding {

OrbeliOnlineStorageBranding::OrbeliOnlineStorageBranding(QString const& bundlePath)
    : OrbeliOnlineBranding(bundlePath)
{
}

OrbeliOnlineStorageBranding::~OrbeliOnlineStorageBranding() = default;

} // namespace branding
} // namespace qx
