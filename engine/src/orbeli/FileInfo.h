#pragma once
// The storage service's description of one entry (a file, a folder, or the
// root of a resource). A record is made once and never changed; an entry
// that changes on the service gets a new record. Records are shared as
// pointers to const, so any number of threads may read one.

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace orbeli {

class FileInfo;
typedef std::shared_ptr<const FileInfo> FileInfoPtr;
typedef std::vector<FileInfoPtr> FileInfoList;

class FileInfo {
  public:
    // A file entry (isFolder false).
    static FileInfoPtr File(const std::string& id, const std::string& name, const boost::posix_time::ptime& date,
                            std::uint64_t size, const std::string& md5, bool shared);
    // A folder entry: no MD5, never shared, isFolder true.
    static FileInfoPtr Folder(const std::string& id, const std::string& name,
                              const boost::posix_time::ptime& date, std::uint64_t size);

    const std::string id;              // the service's identifier
    const std::string name;            // UTF-8, as the service stores it
    const boost::posix_time::ptime date; // UTC; not-a-date-time for the root
    const std::uint64_t size;          // bytes, as the service reports them
    const std::string md5;             // lower-case hexadecimal; empty for folders
    const bool shared;
    const bool isFolder;

  private:
    friend class RemoteRepository; // makes the root record (a folder whose MD5 is "0")

    FileInfo(const std::string& id, const std::string& name, const boost::posix_time::ptime& date,
             std::uint64_t size, const std::string& md5, bool shared, bool isFolder);
};

} // namespace orbeli
} // namespace qx
