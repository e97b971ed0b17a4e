/*
 * Takes over the whole Brellon vault edition, look and web site included, and changes a single
 * answer: the online storage is not supported.
 */
#include "branding/BrellonLockvaneWithoutOnlineBranding.h"

namespace qx {
namespace branding {

BrellonLockvaneWithoutOnlineBranding::BrellonLockvaneWithoutOnlineBranding(QString const& bundlePath)
    : BrellonLockvaneBranding(bundlePath)
{
}

BrellonLockvaneWithoutOnlineBranding::~BrellonLockvaneWithoutOnlineBranding() = default;

bool BrellonLockvaneWithoutOnlineBranding::isOnlineSupported()
{
    return false;
}

} // namespace branding
} // namespace qx
