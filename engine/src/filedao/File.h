#pragma once
// A file of a file DAO.
//
// Times are ISO 8601 basic texts (YYYYMMDDTHHMMSS, e.g. 20080101T204512), as
// boost::posix_time::to_iso_string writes them; a time the DAO could not
// convert is "not-a-date-time". The MD5 is 32 lower-case hexadecimal digits,
// empty when none was computed. Times a listing read are kept as seconds
// (setTimes) and their texts made when asked, the local one in the time
// zone of that moment: a walk keeps a number per time, not a text.
//
// Lazy: getSize, getMd5 and the four time getters load the item from its
// DAO first when it is dirty (see AbstractLazyBusinessObject), unless its
// listing gave them (setAttributesKnown); getFullPath, getId, getName and
// getUri never load.
//
// Age rules (against another File, a FileRevision included; anything else is
// neither the same age nor older):
// - isSameAge: the rule of filedao/SameVersion.h: never when the sizes
//   differ; otherwise when the UTC modification times differ by at most 2
//   whole seconds (the difference truncated toward zero), else only when
//   this file's MD5 is not empty and equals the other's, each in the form
//   its DAO's store keeps digests in (a computer file's MD5 is keyed under
//   an enciphered profile's key before it is compared with that store's).
// - isOlder: this UTC modification time is strictly earlier; no tolerance.
// A time that does not parse, or a failed load, makes both answers false.
//
// No lock; see AbstractLazyBusinessObject.

#include "dao/AbstractLazyBusinessObject.h"
#include "filedao/IFileDao.h"

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <memory>
#include <string>

namespace qx {
namespace filedao {

class File : public qx::dao::AbstractLazyBusinessObject<IFileDao> {
public:
    typedef boost::filesystem::path path;

    File(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath);
    ~File() override;

    // The full path as UTF-8 text, unchanged.
    std::string getUri() const override;
    bool isSameAge(std::shared_ptr<qx::dao::IBusinessObject> other) const override;
    bool isOlder(std::shared_ptr<qx::dao::IBusinessObject> other) const override;

    virtual const path& getFullPath() const;
    virtual void setSize(unsigned long long size);
    virtual void setLastModificationDate(const std::string& utc, const std::string& local);
    virtual void setLastAccessTime(const std::string& utc);
    virtual void setCreationTime(const std::string& utc);
    // The three times as seconds since 1970 (UTC). False, and nothing set,
    // when one lies outside the years 1401 to 9998 (set them as texts then).
    bool setTimes(std::int64_t modified, std::int64_t accessed, std::int64_t created);
    // Whether setTimes takes these times.
    static bool takesTimesAsNumbers(std::int64_t modified, std::int64_t accessed, std::int64_t created);
    // Local time.
    virtual std::string getLastModificationTime() const;
    virtual std::string getLastModificationTime_UTC() const;
    virtual std::string getLastAccessTime_UTC() const;
    virtual std::string getCreationTime_UTC() const;
    virtual unsigned long long getSize() const;
    virtual void setMd5(const std::string& md5);
    virtual const std::string& getMd5() const;
    // The size and times were set from what a listing read: the getters
    // answer them without loading, until forceDirty().
    void setAttributesKnown() { m_attributesKnown = true; }
    void forceDirty() override;

    // What a listing left in a file nothing has loaded since, in a few
    // bytes: a file kept this way can leave its DAO's cache and be made
    // again exactly as it was (AbstractFileDao::cacheListedFile).
    struct Listed {
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::int64_t accessed = 0;
        std::int64_t created = 0;
        bool known = false; // size and times given (setAttributesKnown)
    };
    // False when the file holds more than that (loaded, a digest, times as texts).
    bool getListed(Listed& listed) const;
    void setListed(const Listed& listed);

protected:
    // Loads the item from its DAO when it is dirty.
    void load() const;

private:
    struct TimeTexts {
        std::string modificationLocal;
        std::string modificationUtc;
        std::string accessUtc;
        std::string creationUtc;
    };
    // The texts, made from the seconds first when the times are numbers.
    TimeTexts& timeTexts();

    path m_fullPath;
    std::uint64_t m_size;
    std::int64_t m_modified = 0;
    std::int64_t m_accessed = 0;
    std::int64_t m_created = 0;
    // Times set as texts (none until one is).
    std::unique_ptr<TimeTexts> m_texts;
    std::string m_md5;
    bool m_timesAsNumbers = false;
    bool m_attributesKnown = false;
};

} // namespace filedao
} // namespace qx
