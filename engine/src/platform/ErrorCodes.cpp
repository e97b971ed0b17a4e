#include "platform/ErrorCodes.h"

#include <cerrno>

namespace qx {
namespace platform {

int ErrorCodes::fromErrno(int e)
{
    switch (e) {
    case 0:
        return kNone;
    case ENOENT:
        return kNoEntry;
    case EINTR:
        return kInterrupted;
    case EIO:
        return kIo;
    case ENXIO:
    case ENODEV:
        return kNoDevice;
    case EACCES:
    case EPERM:
        return kAccess;
    case EEXIST:
        return kExists;
    case EXDEV:
        return kCrossDevice;
    case ENOSPC:
    case EDQUOT:
        return kNoSpace;
    case EROFS:
        return kReadOnly;
    case EAGAIN:
        return kAgain;
    case ENETUNREACH:
        return kNetUnreachable;
    case EHOSTUNREACH:
        return kHostUnreachable;
    default:
        return kIo;
    }
}

} // namespace platform
} // namespace qx
