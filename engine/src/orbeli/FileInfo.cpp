/*
 * Builds the immutable entry records through two factories, which fix the fields that tell a
 * folder from a file and return shared pointers to const.
 */
#include "orbeli/FileInfo.h"

namespace qx {
namespace orbeli {

FileInfo::FileInfo(const std::string& id_, const std::string& name_, const boost::posix_time::ptime& date_,
                   std::uint64_t size_, const std::string& md5_, bool shared_, bool isFolder_)
    : id(id_), name(name_), date(date_), size(size_), md5(md5_), shared(shared_), isFolder(isFolder_)
{
}

FileInfoPtr FileInfo::File(const std::string& id, const std::string& name, const boost::posix_time::ptime& date,
                           std::uint64_t size, const std::string& md5, bool shared)
{
    // std::make_shared couldn't reach the private constructor, so the record is made with new and
    // handed to its owner at once.
    return FileInfoPtr(new FileInfo(id, name, date, size, md5, shared, false));
}

FileInfoPtr FileInfo::Folder(const std::string& id, const std::string& name, const boost::posix_time::ptime& date,
                             std::uint64_t size)
{
    return FileInfoPtr(new FileInfo(id, name, date, size, std::string(), false, true));
}

} // namespace orbeli
} // namespace qx
