#include "filedao/CatalogContentDriver.h"

#include "dao/ContentDigest.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/DigestAside.h"
#include "dao/EvpDigest.h"
#include "dao/FilteredInputStream.h"
#include "dao/IInputStream.h"
#include "dao/IOutputStream.h"
#include "dbg/Log.h"
#include "encrypt/CryptoExceptionInvalidArgument.h"
#include "diskfiledao/DevicePaths.h"
#include "diskfiledao/SQLFileDriver.h"
#include "filedao/CatalogFileOperator.h"
#include "platform/ErrorCodes.h"
#include "tools/DigestContext.h"
#include "tools/DamageException.h"
#include "tools/FileException.h"

#include <boost/lexical_cast.hpp>
#include <openssl/evp.h>

#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <stdexcept>

namespace qx {
namespace filedao {

using qx::platform::ErrorCodes;

namespace {

// A stored content found damaged: "digest" (it deciphers, but not into the
// bytes its row's digest names) or "cipher" (it does not decipher into a
// content of its row's length: cut, grown, its header changed). No path:
// the numbered path says nothing to the user; the restore names the item.
qx::tools::DamageException damagedContent(const char* damage, const char* message)
{
    return qx::tools::DamageException(message, "content", damage,
                                      std::string(damage) == "digest" ? ErrorCodes::kBadDigest
                                                                      : ErrorCodes::kUndecipherable);
}

// The enciphered stream's own refusals (a length other than its header's,
// a header that holds no number) and the cipher's (a body that is no whole
// number of its chunks) are the content's damage; an error of the device (a
// FileException) is not. The cipher's refusal is a std::invalid_argument:
// caught by its own type, so that no other invalid argument passes for
// damage.
template <class F> auto deciphered(F f) -> decltype(f())
{
    try {
        return f();
    } catch (const qx::tools::SerializableException&) {
        throw;
    } catch (const boost::bad_lexical_cast&) {
        throw damagedContent("cipher", "The stored content cannot be deciphered");
    } catch (const qx::encrypt::CryptoExceptionInvalidArgument&) {
        throw damagedContent("cipher", "The stored content cannot be deciphered");
    } catch (const std::runtime_error&) {
        throw damagedContent("cipher", "The stored content cannot be deciphered");
    }
}

int readDeciphered(const std::shared_ptr<qx::dao::IInputStream>& source, char* buffer, int count)
{
    return deciphered([&] { return source->read(buffer, count); });
}

// From this size on a content is digested on a second thread while the
// reader deciphers and writes the next blocks (the digest is the larger
// share of a read's work); whether the thread is had follows the stored
// streams' choice (CypheredStreamFactory::pipelines).
const std::uint64_t kDigestAsideFrom = 1024 * 1024;

class CheckedInputStream : public qx::dao::IInputStream {
  public:
    CheckedInputStream(std::shared_ptr<qx::dao::IInputStream> source, std::uint64_t size, std::string md5,
                       long long id, std::shared_ptr<qx::diskfiledao::SQLFileDriver> catalogue)
        : m_source(std::move(source)), m_size(size), m_md5(std::move(md5)), m_id(id),
          m_catalogue(std::move(catalogue)), m_read(0), m_checked(m_md5.empty()), m_digest(EVP_md5()),
          m_aside([this](const char* data, std::size_t size) { m_digest.update(data, size); },
                  m_checked ? 0 : m_size, kDigestAsideFrom)
    {
    }

    int read(char* buffer, int count) override
    {
        const int n = readDeciphered(m_source, buffer, count);
        if (n > 0) {
            m_read += static_cast<std::uint64_t>(n);
            if (!m_checked)
                m_aside.add(buffer, static_cast<std::size_t>(n));
        }
        if (!m_checked && (m_read >= m_size || n <= 0))
            check();
        return n;
    }

    unsigned long getSize() const override { return m_source->getSize(); }
    // The content as the catalogue keeps it: the row's size and times, the
    // stored file's mode, owner and device.
    const struct stat* openedStatus() const override { return m_described ? &m_status : nullptr; }
    void describe(const struct stat& stored, const qx::drivers::FileAttributes& row)
    {
        m_status = stored;
        m_status.st_size = static_cast<off_t>(row.size);
        m_status.st_mtim.tv_sec = static_cast<std::time_t>(row.lastWriteTime);
        m_status.st_mtim.tv_nsec = 0;
        m_status.st_atim.tv_sec = static_cast<std::time_t>(row.lastAccessTime);
        m_status.st_atim.tv_nsec = 0;
        m_described = true;
    }

  private:
    void check()
    {
        m_checked = true;
        if (m_read != m_size)
            return; // the enciphered stream reports a short content itself
        // Every byte digested, the thread ended, before the last byte is
        // handed out.
        m_aside.finish();
        unsigned char out[EVP_MAX_MD_SIZE];
        const unsigned int length = m_digest.finish(out);
        if (accepts(qx::tools::DigestContext::toHex(out, length)))
            return;
        if (m_catalogue->isOwnCatalogue())
            throw damagedContent("digest", "The stored content does not match its MD5");
        qx::dbg::Log log("CheckedInputStream::check");
        log << "MD5 of catalogue id " << m_id << " differs; cleared";
        try {
            m_catalogue->clearMd5(m_id);
        } catch (const std::exception& e) {
            log << "not cleared: " << e.what();
        }
    }

    // The row's digest speaks for the content read (MD5 `md5`): its keyed
    // form, or in a keyed catalogue the plain MD5 of an earlier build, which
    // is then keyed in place (a read-only vault keeps it and still reads).
    bool accepts(const std::string& md5) const
    {
        const std::shared_ptr<const qx::dao::ContentDigest>& form = m_catalogue->getContentDigest();
        if (!form)
            return md5 == m_md5;
        const qx::dao::ContentDigest::Match match = form->match(m_md5, md5);
        if (match == qx::dao::ContentDigest::Match::kEarlier) {
            try {
                m_catalogue->setMd5(m_id, form->keyed(md5));
            } catch (const std::exception& e) {
                qx::dbg::Log log("CheckedInputStream::accepts");
                const auto* file = dynamic_cast<const qx::tools::FileException*>(&e);
                log << "digest of catalogue id " << m_id << " not keyed: code " << (file ? file->getErrorCode() : -1);
            }
        }
        return match != qx::dao::ContentDigest::Match::kNone;
    }

    std::shared_ptr<qx::dao::IInputStream> m_source;
    const std::uint64_t m_size;
    const std::string m_md5;
    const long long m_id;
    const std::shared_ptr<qx::diskfiledao::SQLFileDriver> m_catalogue;
    std::uint64_t m_read;
    bool m_checked;
    qx::tools::DigestContext m_digest;
    // Fills m_digest, on a thread of its own for a large content; it goes
    // (joined) before the digest it fills.
    qx::dao::DigestAside m_aside;
    struct stat m_status {};
    bool m_described = false;
};

} // namespace

// The plain bytes the last output stream received, digested as they pass.
struct CatalogContentDriver::Written {
    explicit Written(path p) : file(std::move(p)), md5(qx::dao::EvpDigest::md5()) {}
    const path file;
    qx::dao::EvpDigest md5;
};

namespace {

class DigestingOutputStream : public qx::dao::IOutputStream {
  public:
    DigestingOutputStream(std::shared_ptr<qx::dao::IOutputStream> next,
                          std::shared_ptr<CatalogContentDriver::Written> written)
        : m_next(std::move(next)), m_written(std::move(written))
    {
    }
    int write(const char* data, int count) override
    {
        const int n = m_next->write(data, count);
        if (n > 0)
            m_written->md5.update(data, static_cast<std::size_t>(n));
        return n;
    }
    void stop() override { m_next->stop(); }
    std::string getLastStreamSHA256() const override { return m_next->getLastStreamSHA256(); }
    std::string getLastStreamMD5() const override { return m_next->getLastStreamMD5(); }
    bool keepsSourceTimes() const override { return m_next->keepsSourceTimes(); }

  private:
    std::shared_ptr<qx::dao::IOutputStream> m_next;
    std::shared_ptr<CatalogContentDriver::Written> m_written;
};

} // namespace

std::shared_ptr<qx::dao::IOutputStream> CatalogContentDriver::newOutputStream(const path& file, unsigned long size,
                                                                              bool verify)
{
    std::shared_ptr<qx::dao::IOutputStream> stream = getWrappedDriver()->newOutputStream(file, size, verify);
    m_lastWritten = std::make_shared<Written>(file);
    return std::make_shared<DigestingOutputStream>(stream, m_lastWritten);
}

std::string CatalogContentDriver::writtenMd5(const path& file) const
{
    if (!m_lastWritten || m_lastWritten->file != file)
        return std::string();
    return m_lastWritten->md5.finish();
}

CatalogContentDriver::CatalogContentDriver(std::shared_ptr<qx::drivers::IFileDriver> physical,
                                           std::shared_ptr<qx::diskfiledao::SQLFileDriver> catalogue,
                                           const path& root)
    : FileDriverDecorator(std::move(physical)), m_catalogue(std::move(catalogue)), m_root(root)
{
}

CatalogContentDriver::~CatalogContentDriver() = default;

std::shared_ptr<qx::dao::IInputStream> CatalogContentDriver::newInputStream(const path& file)
{
    if (!m_catalogue || !qx::diskfiledao::DevicePaths::isUnder(file, m_root))
        return getWrappedDriver()->newInputStream(file);
    long long id = 0;
    try {
        id = CatalogFileOperator::getCatalogIDFromPhysicalPath(file);
    } catch (const std::exception&) {
        return getWrappedDriver()->newInputStream(file); // not a numbered content
    }
    if (CatalogFileOperator::getPhysicalPathFromCatalogID(m_root, static_cast<unsigned int>(id)) != file)
        return getWrappedDriver()->newInputStream(file);
    qx::drivers::FileAttributes row;
    try {
        row = m_catalogue->getFileAttributesById(id);
    } catch (const std::invalid_argument&) {
        return getWrappedDriver()->newInputStream(file); // an orphan content: no row speaks for it
    }
    const std::shared_ptr<qx::dao::IInputStream> stream =
        deciphered([&] { return getWrappedDriver()->newInputStream(file); });
    if (stream->getSize() != row.size)
        throw damagedContent("cipher", "The stored content does not have its catalogued length");
    const auto checked = std::make_shared<CheckedInputStream>(stream, row.size, row.md5, id, m_catalogue);
    if (const auto* filtered = dynamic_cast<const qx::dao::FilteredInputStream*>(stream.get()))
        if (const struct stat* stored = filtered->sourceStatus())
            checked->describe(*stored, row);
    return checked;
}

} // namespace filedao
} // namespace qx
