// unity-build: off
#include "filedao/AddReadAhead.h"

#include "dao/Conveyor.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/EvpDigest.h"
#include "dao/ICypher.h"
#include "dao/IInputStream.h"
#include "dao/IOutputStream.h"
#include "dao/SourceChangedException.h"
#include "drivers/IFileDriver.h"
#include "filedao/IFileOperator.h"
#include "tools/Strings.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace qx {
namespace filedao {

namespace {

// The stored form's length for a content of `plain` bytes: a header chunk,
// the padding, the content.
std::uint64_t storedSizeOf(std::uint64_t plain, std::uint64_t chunk)
{
    return chunk == 0 ? plain : (plain / chunk + 2) * chunk;
}

// Appends what is written to held bytes.
class HeldOutputStream : public qx::dao::IOutputStream {
  public:
    explicit HeldOutputStream(qx::dao::HeldBytes& into) : m_into(into) {}
    int write(const char* data, int count) override
    {
        if (count > 0)
            m_into.append(data, static_cast<std::size_t>(count));
        return count < 0 ? 0 : count;
    }
    void stop() override {}
    std::string getLastStreamSHA256() const override { return std::string(); }
    std::string getLastStreamMD5() const override { return std::string(); }

  private:
    qx::dao::HeldBytes& m_into;
};

} // namespace

AddReadAhead::AddReadAhead(std::shared_ptr<IFileOperator> source, std::shared_ptr<qx::drivers::IFileDriver> reader,
                           std::shared_ptr<qx::dao::ICypher> cypher)
    : ReadAheadQueue(kMostFiles, kMostBytes - kLargestHeld, kMostBytes - 2 * kLargestHeld),
      m_source(std::move(source)), m_reader(std::move(reader)), m_cypher(std::move(cypher)),
      m_blocks(std::make_shared<qx::dao::HeldBytes::Store>())
{
}

AddReadAhead::~AddReadAhead()
{
    stop();
}

std::size_t AddReadAhead::add(const boost::filesystem::path& logical, const boost::filesystem::path& real)
{
    return ReadAheadQueue::add(AddNote{logical, real});
}

std::unique_ptr<AddReadAhead::Prepared> AddReadAhead::take(std::size_t ticket)
{
    std::unique_ptr<Prepared> prepared = ReadAheadQueue::take(ticket).result;
    return prepared;
}

std::unique_ptr<AddReadAhead::Prepared> AddReadAhead::prepare(const AddNote& note, std::size_t ticket)
{
    const boost::filesystem::path& logical = note.logical;
    const boost::filesystem::path& real = note.real;
    std::unique_ptr<Prepared> prepared(new Prepared);
    prepared->source = real;
    std::shared_ptr<qx::dao::IInputStream> in;
    std::uint64_t announced = 0;
    try {
        // The first look of the source-changed check, then the attributes
        // the row takes, in the one-at-a-time copy's order.
        if (::stat(real.c_str(), &prepared->before) != 0 || !S_ISREG(prepared->before.st_mode))
            return nullptr;
        prepared->attributes = m_source->getFileStatus(logical);
        in = m_reader->newInputStream(real);
        announced = in->getSize();
    } catch (...) {
        return nullptr; // its turn meets the failure again
    }
    const struct stat* opened = in->openedStatus();
    const std::uint64_t held = storedSizeOf(announced, m_cypher->getChunkSize());
    // The one handed over last is still being written (its bytes no longer
    // counted here, hence the rooms the queue was given): the file stored
    // next may take the rest of the budget, the others leave room for the
    // largest one that may come.
    if (!opened || held > kLargestHeld || !reserve(ticket, held))
        return nullptr;
    prepared->opened = *opened;
    prepared->stored = qx::dao::HeldBytes(m_blocks);

    // Each thread's own, kept from file to file.
    static thread_local const auto scratch = std::make_shared<qx::dao::FilteredOutputStream::Scratch>();
    bool kept = false;
    try {
        prepared->stored.reserve(held);
        const std::shared_ptr<qx::dao::IOutputStream> out = qx::dao::CypheredStreamFactory::newCypheredOutputStream(
            m_cypher, std::make_shared<HeldOutputStream>(prepared->stored), static_cast<unsigned long>(announced),
            scratch);
        qx::dao::EvpDigest md5 = qx::dao::EvpDigest::md5();
        // Small blocks: a file in flight holds its stored form, not its plain one.
        static const int kBlock = 64 * 1024;
        static thread_local std::vector<char> buffer(kBlock);
        char* const block = buffer.data();
        std::uint64_t copied = 0;
        std::size_t used = 0;
        const auto changed = [&] {
            return qx::dao::SourceChangedException("The source changed size while it was copied",
                                                   qx::tools::widen(real.string()), std::wstring());
        };
        try {
            for (;;) {
                const int n = in->read(block, kBlock);
                if (n <= 0)
                    break;
                used = std::max(used, static_cast<std::size_t>(n));
                copied += static_cast<std::uint64_t>(n);
                if (copied > announced)
                    throw changed();
                md5.update(block, static_cast<std::size_t>(n));
                out->write(block, n);
            }
            if (copied == 0)
                out->write(block, 0);
            if (copied != announced)
                throw changed();
        } catch (...) {
            OPENSSL_cleanse(block, used);
            throw;
        }
        OPENSSL_cleanse(block, used);
        prepared->md5 = md5.finish();
        prepared->plainSize = copied;
        kept = true;
    } catch (const qx::dao::SourceChangedException&) {
        // Met at its turn as the one-at-a-time copy meets it: never read again.
        prepared->failure = std::current_exception();
        prepared->stored.clear();
        kept = true;
    } catch (...) {
    }
    in.reset();
    if (!kept) {
        release(ticket);
        return nullptr;
    }
    return prepared;
}

} // namespace filedao
} // namespace qx
