#pragma once
// Writes one restored file without ever leaving the user's file half
// replaced: the content goes into a new temporary file beside the target
// (a PartialFileName, so a crash's leftover is recognised and never backed
// up), which is renamed over the target only once complete.
//
// - Construction creates the target's missing parent folders and the
//   temporary (0666 & ~umask, never an existing file). A folder at the
//   target is refused (FileException) and left alone; a symbolic link at
//   the target is replaced by the file, never written through.
// - write / copyFrom / outputStream fill the temporary; setTimes gives it
//   its modification and access times (a time of -1 is left as it is).
// - commit: when something was at the target, the data is flushed to the
//   device first (the old file must not be lost to a crash); then the
//   temporary is renamed over the target.
// - Destruction without a commit (any failure) removes the temporary: the
//   user's file stays exactly as it was.
// Failures are qx::tools::FileException with the engine's code of the
// system error (28 disk full, 30 read-only, 13 access denied, 5 otherwise).
// One thread; no lock.

#include "dao/IOutputStream.h"

#include <boost/filesystem/path.hpp>
#include <ctime>
#include <memory>
#include <string>

namespace qx {
namespace restore {

class TargetFileWriter {
  public:
    typedef boost::filesystem::path path;

    explicit TargetFileWriter(const path& target);
    TargetFileWriter(const TargetFileWriter&) = delete;
    TargetFileWriter& operator=(const TargetFileWriter&) = delete;
    ~TargetFileWriter();

    void write(const char* data, std::size_t size);
    // The whole content of a regular file (a link there is refused).
    void copyFrom(const path& source);
    // A sink for drivers that pour a stored file into a stream; valid while
    // this writer lives.
    std::shared_ptr<qx::dao::IOutputStream> outputStream();
    void setTimes(std::time_t modification, std::time_t access);
    void commit();

    const path& getTarget() const { return m_target; }
    const path& getTemporary() const { return m_temporary; }

  private:
    [[noreturn]] void fail(const char* message, int error, const path& which) const;

    path m_target;
    path m_temporary;
    int m_fd = -1;
    bool m_replacing = false;
    bool m_committed = false;
};

} // namespace restore
} // namespace qx
