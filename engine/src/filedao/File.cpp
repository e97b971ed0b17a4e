#include "filedao/File.h"

#include "filedao/FileDaoTools.h"
#include "filedao/IFileDao.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <exception>
#include <memory>

namespace qx {
namespace filedao {

namespace {

// Throws on a text that is not an ISO basic date-time, "not-a-date-time" included.
boost::posix_time::ptime parseIsoTime(const std::string& text)
{
    const boost::posix_time::ptime time = boost::posix_time::from_iso_string(text);
    if (time.is_special())
        throw std::invalid_argument("not a date-time: " + text);
    return time;
}

} // namespace

File::File(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath)
    : AbstractLazyBusinessObject<IFileDao>(name, dao, id), m_fullPath(fullPath), m_size(0)
{
}

File::~File() = default;

std::string File::getUri() const
{
    // Paths hold their native bytes, which are UTF-8 in this engine.
    return m_fullPath.string();
}

bool File::isSameAge(std::shared_ptr<qx::dao::IBusinessObject> other) const
{
    const std::shared_ptr<File> file = std::dynamic_pointer_cast<File>(other);
    if (!file)
        return false;
    try {
        // A new size is a new content, whenever it was written: the tolerance
        // below covers only times that file systems round differently.
        if (getSize() != file->getSize())
            return false;
        const std::string& mine = getLastModificationTime_UTC();
        const std::string& theirs = file->getLastModificationTime_UTC();
        long long a = 0, b = 0, seconds = 0;
        if (daotools::secondsOfIsoText(mine, a) && daotools::secondsOfIsoText(theirs, b))
            seconds = a - b; // the plain form of every walked file, read without a stream
        else
            seconds = (parseIsoTime(mine) - parseIsoTime(theirs)).total_microseconds() / 1000000;
        if (seconds >= -2 && seconds <= 2)
            return true;
        if (getMd5().empty())
            return false;
        return getMd5() == file->getMd5();
    } catch (const std::exception&) {
        return false;
    }
}

bool File::isOlder(std::shared_ptr<qx::dao::IBusinessObject> other) const
{
    const std::shared_ptr<File> file = std::dynamic_pointer_cast<File>(other);
    if (!file)
        return false;
    try {
        return parseIsoTime(getLastModificationTime_UTC()) <
               parseIsoTime(file->getLastModificationTime_UTC());
    } catch (const std::exception&) {
        return false;
    }
}

const File::path& File::getFullPath() const
{
    return m_fullPath;
}

void File::setSize(unsigned long long size)
{
    m_size = size;
}

void File::setLastModificationDate(const std::string& utc, const std::string& local)
{
    m_lastModificationUtc = utc;
    m_lastModificationLocal = local;
}

void File::setLastAccessTime(const std::string& utc)
{
    m_lastAccessUtc = utc;
}

void File::setCreationTime(const std::string& utc)
{
    m_creationUtc = utc;
}

std::string File::getLastModificationTime() const
{
    load();
    return m_lastModificationLocal;
}

std::string File::getLastModificationTime_UTC() const
{
    load();
    return m_lastModificationUtc;
}

std::string File::getLastAccessTime_UTC() const
{
    load();
    return m_lastAccessUtc;
}

std::string File::getCreationTime_UTC() const
{
    load();
    return m_creationUtc;
}

unsigned long long File::getSize() const
{
    load();
    return m_size;
}

void File::setMd5(const std::string& md5)
{
    m_md5 = md5;
}

const std::string& File::getMd5() const
{
    // A DAO that computes digests gives them with the other attributes.
    load();
    return m_md5;
}

void File::forceDirty()
{
    m_attributesKnown = false;
    AbstractLazyBusinessObject<IFileDao>::forceDirty();
}

namespace {

// The file whose attributes this thread is loading: a DAO that asks it for
// what the load fills in (the vault's asks for the digest it may compute)
// gets the field as it stands, not a second load.
thread_local const File* t_loading = nullptr;

} // namespace

void File::load() const
{
    if (!isDirty() || m_attributesKnown || t_loading == this)
        return;
    struct Loading {
        const File* previous;
        ~Loading() { t_loading = previous; }
    } loading{t_loading};
    t_loading = this;
    // Items are always made non-const (shared by the DAO), so filling this
    // one through the DAO from a const getter is sound.
    getDao().updateBoFromItem(const_cast<File&>(*this));
    cleanDirty();
}

} // namespace filedao
} // namespace qx
