/*
 * Holds a growing run of bytes in heap blocks of equal size, so that growth adds blocks and leaves
 * the bytes already held where they are. Byte i lies in block i / kBlockBytes at offset i %
 * kBlockBytes, and append() and copy() both work from that. Blocks come from the Store when there
 * is one, otherwise from the heap. clear() wipes the used part and hands the blocks back, and the
 * Store keeps up to kIdleBlocks of them for the next taker.
 */
#include "dao/HeldBytes.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace qx {
namespace dao {

namespace {

// Wipes the first `used` bytes of the blocks, in their order.
void wipe(std::vector<std::unique_ptr<char[]>>& blocks, std::uint64_t used)
{
    for (std::unique_ptr<char[]>& block : blocks) {
        // For two full blocks and 10 bytes used, this wipes two blocks whole, 10 bytes of the
        // third and nothing after it.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(used, HeldBytes::kBlockBytes));
        used -= n;
        if (block && n > 0)
            OPENSSL_cleanse(block.get(), n);
    }
}

} // namespace

void HeldBytes::Store::take(std::size_t count, std::vector<std::unique_ptr<char[]>>& into)
{
    // Room is made first, so the moves under the lock cannot reallocate or throw.
    into.reserve(into.size() + count);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (; count > 0 && !m_idle.empty(); --count) {
            into.push_back(std::move(m_idle.back()));
            m_idle.pop_back();
        }
    }
    for (; count > 0; --count)
        into.emplace_back(new char[kBlockBytes]);
}

void HeldBytes::Store::give(std::vector<std::unique_ptr<char[]>>& blocks, std::uint64_t used)
{
    // Wiped before the lock is taken, so others do not wait for it and a block is clear of these
    // bytes before it can be taken again.
    wipe(blocks, used);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::unique_ptr<char[]>& block : blocks)
            if (block && m_idle.size() < kIdleBlocks)
                m_idle.push_back(std::move(block));
    }
    // Those not kept go back to the heap, outside the lock.
    blocks.clear();
}

std::size_t HeldBytes::Store::idle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_idle.size();
}

HeldBytes::HeldBytes(HeldBytes&& other) noexcept
    : m_store(std::move(other.m_store)), m_blocks(std::move(other.m_blocks)), m_size(other.m_size)
{
    // Moving leaves the plain m_size as it was; without the reset the source would claim bytes in
    // blocks it gave away.
    other.m_blocks.clear();
    other.m_size = 0;
}

HeldBytes& HeldBytes::operator=(HeldBytes&& other) noexcept
{
    if (this != &other) {
        // The present blocks have to go back to their own store before m_store is replaced.
        clear();
        m_store = std::move(other.m_store);
        m_blocks = std::move(other.m_blocks);
        m_size = other.m_size;
        other.m_blocks.clear();
        other.m_size = 0;
    }
    return *this;
}

void HeldBytes::reserve(std::uint64_t size)
{
    // Rounds up, so one byte more than a block needs two blocks. Blocks are only added here, and
    // m_size stays as it is.
    const std::uint64_t needed = (size + kBlockBytes - 1) / kBlockBytes;
    if (needed <= m_blocks.size())
        return;
    const std::size_t more = static_cast<std::size_t>(needed - m_blocks.size());
    if (m_store) {
        m_store->take(more, m_blocks);
    } else {
        m_blocks.reserve(m_blocks.size() + more);
        for (std::size_t i = 0; i < more; ++i)
            m_blocks.emplace_back(new char[kBlockBytes]);
    }
}

void HeldBytes::append(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const std::size_t at = static_cast<std::size_t>(m_size % kBlockBytes);
        // The next block can be missing only at a block's start; those set aside by reserve() are
        // filled first.
        if (at == 0 && m_size / kBlockBytes == m_blocks.size())
            reserve(m_size + kBlockBytes);
        const std::size_t n = std::min(count, kBlockBytes - at);
        std::copy(bytes, bytes + n, m_blocks[static_cast<std::size_t>(m_size / kBlockBytes)].get() + at);
        bytes += n;
        count -= n;
        m_size += n;
    }
}

std::size_t HeldBytes::copy(std::uint64_t at, char* into, std::size_t count) const
{
    std::size_t copied = 0;
    while (copied < count && at < m_size) {
        const char* block = m_blocks[static_cast<std::size_t>(at / kBlockBytes)].get();
        const std::size_t offset = static_cast<std::size_t>(at % kBlockBytes);
        // Each step stops at the end of the request, of the block or of the held bytes, whichever
        // comes first.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({count - copied, kBlockBytes - offset, m_size - at}));
        std::copy(block + offset, block + offset + n, into + copied);
        copied += n;
        at += n;
    }
    return copied;
}

void HeldBytes::clear()
{
    if (m_store)
        m_store->give(m_blocks, m_size);
    else
        wipe(m_blocks, m_size);
    m_blocks.clear();
    m_size = 0;
}

} // namespace dao
} // namespace qx
