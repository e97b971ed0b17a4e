#include "filedao/File.h"

#include "dao/ContentDigest.h"
#include "filedao/FileDaoTools.h"
#include "filedao/IFileDao.h"
#include "filedao/IFileOperator.h"
#include "filedao/SameVersion.h"

#include <boost/date_time/c_local_time_adjustor.hpp>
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

// The range of setTimes: each text made from it is of the plain form, and
// its local time is one too.
const std::int64_t kFirstSecond = -17955907200LL; // 1401-01-01
const std::int64_t kLastSecond = 253370678400LL;  // 9998-12-31

std::string utcText(std::int64_t seconds)
{
    return daotools::isoText(boost::posix_time::from_time_t(static_cast<std::time_t>(seconds)));
}

std::string localText(std::int64_t seconds)
{
    try {
        return daotools::isoText(boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(
            boost::posix_time::from_time_t(static_cast<std::time_t>(seconds))));
    } catch (const std::exception&) {
        return daotools::isoText(boost::posix_time::ptime(boost::posix_time::not_a_date_time));
    }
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
        const unsigned long long mySize = getSize();
        const unsigned long long theirSize = file->getSize();
        if (mySize != theirSize)
            return false; // no time to read
        long long seconds = 0;
        if (m_timesAsNumbers && file->m_timesAsNumbers) {
            seconds = m_modified - file->m_modified; // two walked files: no text at all
        } else {
            const std::string& mine = getLastModificationTime_UTC();
            const std::string& theirs = file->getLastModificationTime_UTC();
            long long a = 0, b = 0;
            if (daotools::secondsOfIsoText(mine, a) && daotools::secondsOfIsoText(theirs, b))
                seconds = a - b; // the plain form, read without a stream
            else
                seconds = (parseIsoTime(mine) - parseIsoTime(theirs)).total_microseconds() / 1000000;
        }
        return isSameVersion(mySize, theirSize, seconds, [&] {
            if (getMd5().empty())
                return false;
            // Each digest in the form its own store keeps it.
            return isSameDigest(getMd5(), contentDigestOf(getDao()).get(), file->getMd5(),
                                contentDigestOf(file->getDao()).get());
        });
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

File::TimeTexts& File::timeTexts()
{
    if (!m_texts) {
        m_texts.reset(new TimeTexts());
        if (m_timesAsNumbers) {
            m_texts->modificationLocal = localText(m_modified);
            m_texts->modificationUtc = utcText(m_modified);
            m_texts->accessUtc = utcText(m_accessed);
            m_texts->creationUtc = utcText(m_created);
        }
    }
    m_timesAsNumbers = false;
    return *m_texts;
}

void File::setLastModificationDate(const std::string& utc, const std::string& local)
{
    TimeTexts& texts = timeTexts();
    texts.modificationUtc = utc;
    texts.modificationLocal = local;
}

void File::setLastAccessTime(const std::string& utc)
{
    timeTexts().accessUtc = utc;
}

void File::setCreationTime(const std::string& utc)
{
    timeTexts().creationUtc = utc;
}

bool File::takesTimesAsNumbers(std::int64_t modified, std::int64_t accessed, std::int64_t created)
{
    for (const std::int64_t t : {modified, accessed, created})
        if (t < kFirstSecond || t > kLastSecond)
            return false;
    return true;
}

bool File::setTimes(std::int64_t modified, std::int64_t accessed, std::int64_t created)
{
    if (!takesTimesAsNumbers(modified, accessed, created))
        return false;
    m_modified = modified;
    m_accessed = accessed;
    m_created = created;
    m_timesAsNumbers = true;
    m_texts.reset();
    return true;
}

std::string File::getLastModificationTime() const
{
    load();
    return m_timesAsNumbers ? localText(m_modified) : m_texts ? m_texts->modificationLocal : std::string();
}

std::string File::getLastModificationTime_UTC() const
{
    load();
    return m_timesAsNumbers ? utcText(m_modified) : m_texts ? m_texts->modificationUtc : std::string();
}

std::string File::getLastAccessTime_UTC() const
{
    load();
    return m_timesAsNumbers ? utcText(m_accessed) : m_texts ? m_texts->accessUtc : std::string();
}

std::string File::getCreationTime_UTC() const
{
    load();
    return m_timesAsNumbers ? utcText(m_created) : m_texts ? m_texts->creationUtc : std::string();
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

bool File::getListed(Listed& listed) const
{
    if (!isDirty() || m_texts || !m_md5.empty() || (m_attributesKnown && !m_timesAsNumbers))
        return false;
    listed.known = m_attributesKnown;
    listed.size = m_attributesKnown ? m_size : 0;
    listed.modified = m_attributesKnown ? m_modified : 0;
    listed.accessed = m_attributesKnown ? m_accessed : 0;
    listed.created = m_attributesKnown ? m_created : 0;
    return true;
}

void File::setListed(const Listed& listed)
{
    if (!listed.known)
        return;
    m_size = listed.size;
    m_modified = listed.modified;
    m_accessed = listed.accessed;
    m_created = listed.created;
    m_timesAsNumbers = true;
    m_attributesKnown = true;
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

// The rule of SameVersion.h, kept here beside its first user.
bool isSameVersion(std::uint64_t mySize, std::uint64_t theirSize, long long secondsApart,
                   const std::function<bool()>& sameDigest)
{
    if (mySize != theirSize)
        return false;
    if (secondsApart >= -2 && secondsApart <= 2)
        return true;
    return sameDigest && sameDigest();
}

bool isSameDigest(const std::string& mine, const dao::ContentDigest* myForm, const std::string& theirs,
                  const dao::ContentDigest* theirForm)
{
    if (mine.empty() || theirs.empty())
        return false;
    const bool sameForm = myForm == theirForm || (myForm && theirForm && myForm->sameKeyAs(*theirForm));
    if (sameForm)
        return mine == theirs;
    if (myForm && theirForm)
        return false; // two keys: nothing to compare
    // One plain MD5 against a keyed store: the store's form decides.
    const dao::ContentDigest& form = myForm ? *myForm : *theirForm;
    const std::string& kept = myForm ? mine : theirs;
    const std::string& md5 = myForm ? theirs : mine;
    return form.match(kept, md5) != dao::ContentDigest::Match::kNone;
}

std::shared_ptr<const dao::ContentDigest> contentDigestOf(const IFileDao& dao)
{
    const auto op = std::dynamic_pointer_cast<IFileOperator>(dao.getOperator());
    return op ? op->contentDigest() : nullptr;
}

} // namespace filedao
} // namespace qx
