/*
 * Passes on the answer of the platform's events service and keeps nothing itself.
 */
#include "live/LiveSupport.h"

#include "platform/Env.h"
#include "platform/FileSystemEvents.h"

namespace qx {
namespace live {

bool isLiveSupported()
{
    return platform::Env::fileSystemEvents()->isSupported();
}

} // namespace live
} // namespace qx
