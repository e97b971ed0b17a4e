#include "platform/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace qx {
namespace platform {

void SecureRandom::fill(unsigned char* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // One call gives at most 32 MiB, and may be cut short by a signal.
        const ssize_t n = ::getrandom(out + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace platform
} // namespace qx
