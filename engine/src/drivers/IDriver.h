#pragma once
// The storage primitive under a file operator: moves contents of one store.
//
// Contract for implementations:
// - getCapabilities() answers a new record; the groups of operations not
//   declared there are refused with std::logic_error whose message ends in
//   "not supported, bad driver" (filedao::AbstractFileDriver gives those
//   defaults).
// - newOutputStream(path, size, verify): size is the number of bytes that
//   will be written (0 when unknown); verify asks for a digest of the written
//   data when the stream can give one.
// - stop() may be called from any thread while another thread copies: it only
//   marks the driver interrupted and stops running output streams, which then
//   refuse further writes; clearStop() lets it work again.
// - getSHA256(path, uncached) answers 64 lower-case hexadecimal digits, read
//   around the system's file cache when uncached is set, or the empty text
//   when the driver cannot compute it.
// Otherwise a driver is used by the thread that runs its DAO and has no lock
// of its own.

#include <boost/filesystem/path.hpp>
#include <memory>
#include <string>

namespace qx {
namespace dao {
class IInputStream;
class IOutputStream;
} // namespace dao

namespace drivers {

class DriverCapabilities;

class IDriver {
public:
    typedef boost::filesystem::path path;

    virtual ~IDriver() = default;

    virtual std::shared_ptr<DriverCapabilities> getCapabilities() const = 0;
    // Copies a file into this driver's store in one call.
    virtual void directCopy(const path& source, const path& destination) = 0;
    virtual std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) = 0;
    virtual std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path& file, unsigned long size,
                                                                      bool verify) = 0;
    // Fills the file from the stream.
    virtual void readFromInputStream(const path& file, std::shared_ptr<qx::dao::IInputStream> stream) = 0;
    // Pours the file into the stream.
    virtual void writeToOutputStream(const path& file, std::shared_ptr<qx::dao::IOutputStream> stream) = 0;
    virtual bool find(const path& file) const = 0;
    virtual void stop() = 0;
    // Undoes stop(): the driver lists and writes again (a stream stopped
    // before stays stopped). A driver that a stop does not leave stopped
    // needs nothing here; one that stays stopped for good overrides it.
    // Any thread.
    virtual void clearStop() {}
    virtual std::string getSHA256(const path& file, bool uncached) const = 0;
};

} // namespace drivers
} // namespace qx
