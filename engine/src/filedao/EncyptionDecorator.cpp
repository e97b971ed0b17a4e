/*
 * Puts a cypher between callers and a wrapped file driver by stacking streams: reads go from the
 * wrapped stream through a deciphering one, writes through an enciphering one, with a hashing
 * stream between when asked for. Sizes reported to callers come from opening the deciphering
 * stream, while times come straight from the wrapped driver. The stored-form methods skip the
 * cypher. Nothing is cached, so each call asks the wrapped driver anew.
 */
#include "filedao/EncyptionDecorator.h"

#include "dao/CypheredStreamFactory.h"
#include "dao/ICypher.h"
#include "dao/IInputStream.h"
#include "dao/ShaOutputStream.h"
#include "drivers/DriverCapabilities.h"

#include <stdexcept>

namespace qx {
namespace filedao {

using qx::dao::CypheredStreamFactory;
using qx::drivers::FileAttributes;

EncyptionDecorator::EncyptionDecorator(std::shared_ptr<qx::drivers::IFileDriver> wrapped,
                                       std::shared_ptr<qx::dao::ICypher> cypher, bool digestStoredBytes)
    : FileDriverDecorator(std::move(wrapped))
    , m_cypher(std::move(cypher))
    , m_digestStoredBytes(digestStoredBytes)
{
    // The member is tested, not the parameter, which the move above has already emptied.
    if (!m_cypher)
        throw std::invalid_argument("EncyptionDecorator needs a cypher");
}

EncyptionDecorator::~EncyptionDecorator() = default;

std::shared_ptr<qx::drivers::DriverCapabilities> EncyptionDecorator::getCapabilities() const
{
    const std::shared_ptr<qx::drivers::DriverCapabilities> wrapped = getWrappedDriver()->getCapabilities();
    return std::make_shared<qx::drivers::DriverCapabilities>(false, wrapped->isStreamingSupported(),
                                                             wrapped->isStreamUserSupported(),
                                                             wrapped->isTransactionSupported());
}

std::shared_ptr<qx::dao::IInputStream> EncyptionDecorator::newInputStream(const path& file)
{
    return CypheredStreamFactory::newCypheredInputStream(m_cypher, getWrappedDriver()->newInputStream(file));
}

std::shared_ptr<qx::dao::IOutputStream> EncyptionDecorator::newOutputStream(const path& file, unsigned long size,
                                                                              bool verify)
{
    std::shared_ptr<qx::dao::IOutputStream> stored = getWrappedDriver()->newOutputStream(file, size, verify);
    // Only a verified copy asks for the digest of the stored bytes; hashing
    // them for an unverified one costs as much as the cipher itself.
    if (m_digestStoredBytes && verify)
        stored = std::make_shared<qx::dao::ShaOutputStream>(stored, size);
    return CypheredStreamFactory::newCypheredOutputStream(m_cypher, stored, size);
}

// Costs an open of the stored file on each call, and throws where the stored form cannot be read,
// so both attribute methods fail with it. It goes to the wrapped driver directly because
// newInputStream is not const.
std::uint64_t EncyptionDecorator::plainSize(const path& file) const
{
    return CypheredStreamFactory::newCypheredInputStream(m_cypher, getWrappedDriver()->newInputStream(file))
        ->getSize();
}

std::shared_ptr<qx::dao::IInputStream> EncyptionDecorator::newStoredInputStream(const path& file) const
{
    return getWrappedDriver()->newInputStream(file);
}

std::uint64_t EncyptionDecorator::getStoredSize(const path& file) const
{
    // The wrapped driver's own size already counts the enciphered bytes, so no stream is opened
    // here, unlike plainSize.
    return getWrappedDriver()->getFileAttributes(file).size;
}

FileAttributes EncyptionDecorator::getFileAttributes(const path& file) const
{
    // Taken before plainSize opens the file, so the access time is the one from before this call's
    // own read. The size in this record is the enciphered length and is left behind.
    const FileAttributes stored = getWrappedDriver()->getFileAttributes(file);
    FileAttributes attributes;
    attributes.lastWriteTime = stored.lastWriteTime;
    attributes.lastAccessTime = stored.lastAccessTime;
    attributes.creationTime = stored.creationTime;
    attributes.size = plainSize(file);
    return attributes;
}

FileAttributes EncyptionDecorator::setFileAttributes(const path& file, const FileAttributes& given)
{
    FileAttributes attributes;
    // Read before the times are applied: opening the file afterwards could move the access time
    // just set.
    attributes.size = plainSize(file);
    attributes.lastWriteTime = given.lastWriteTime;
    attributes.lastAccessTime = given.lastAccessTime;
    attributes.creationTime = given.creationTime;
    return getWrappedDriver()->setFileAttributes(file, attributes);
}

void EncyptionDecorator::createEmptyFile(const path& file)
{
    getWrappedDriver()->createEmptyFile(file);
    // The returned stream is dropped at once with nothing written to it, so the stored form of
    // zero plain bytes rests on the stream's creation and destruction alone.
    newOutputStream(file, 0, false);
}

bool EncyptionDecorator::createNewFile(const path& file)
{
    // The copy that follows writes through the descriptor the wrapped
    // driver keeps from its exclusive open.
    return getWrappedDriver()->createNewFile(file);
}

} // namespace filedao
} // namespace qx
