// Bytes held in blocks of one store: what goes in comes out, from any
// offset, across block edges; blocks go back to the store wiped, and the
// store keeps only so many idle.
#include "dao/HeldBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using qx::dao::HeldBytes;

namespace {

// Never a 0 byte, so a wipe shows; its period of 251 is no block's length.
std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(1 + i % 251);
    return s;
}

std::string copied(const HeldBytes& held, std::uint64_t at, std::size_t count)
{
    std::string out(count, '\0');
    out.resize(held.copy(at, &out[0], count));
    return out;
}

} // namespace

TEST(HeldBytes, BytesComeBackWholeAndBlocksGoBackWiped)
{
    const std::size_t block = HeldBytes::kBlockBytes;
    for (const std::size_t size : {std::size_t(0), std::size_t(1), block - 1, block, block + 1, 10 * block + 7}) {
        SCOPED_TRACE(size);
        const auto store = std::make_shared<HeldBytes::Store>();
        const std::string plain = pattern(size);
        const std::size_t blocks = (size + block - 1) / block;
        {
            HeldBytes held(store);
            // Pieces that do not fall on block edges.
            for (std::size_t at = 0; at < size; at += 1000)
                held.append(plain.data() + at, std::min<std::size_t>(1000, size - at));
            EXPECT_EQ(size, held.size());
            EXPECT_EQ(plain, copied(held, 0, size + 10));
            if (size > 1)
                EXPECT_EQ(plain.substr(size / 2), copied(held, size / 2, size));
            EXPECT_EQ("", copied(held, size, 10));

            // A move hands the blocks over; the one moved from holds nothing.
            HeldBytes moved(std::move(held));
            EXPECT_EQ(0u, held.size());
            EXPECT_EQ(plain, copied(moved, 0, size));
            EXPECT_EQ(0u, store->idle());
        }
        ASSERT_EQ(blocks, store->idle());
        std::vector<std::unique_ptr<char[]>> taken;
        store->take(blocks, taken);
        EXPECT_EQ(0u, store->idle());
        // The store hands out the blocks given back last first.
        std::reverse(taken.begin(), taken.end());
        std::size_t nonzero = 0;
        std::size_t left = size;
        for (const std::unique_ptr<char[]>& b : taken) {
            const std::size_t used = std::min(left, block);
            left -= used;
            nonzero += static_cast<std::size_t>(std::count_if(b.get(), b.get() + used, [](char c) { return c != 0; }));
        }
        EXPECT_EQ(0u, nonzero) << "held bytes left in blocks given back";
    }
}

TEST(HeldBytes, ReserveTakesIdleBlocksAndTheStoreKeepsOnlySoManyIdle)
{
    const std::size_t block = HeldBytes::kBlockBytes;
    const auto store = std::make_shared<HeldBytes::Store>();
    HeldBytes held(store);
    held.reserve((HeldBytes::kIdleBlocks + 10) * block);
    const std::string plain = pattern((HeldBytes::kIdleBlocks + 10) * block);
    held.append(plain.data(), plain.size());
    held.clear();
    EXPECT_EQ(0u, held.size());
    EXPECT_EQ(HeldBytes::kIdleBlocks, store->idle());

    // Blocks are taken from the idle ones first, and filled again.
    HeldBytes again(store);
    again.reserve(3 * block);
    EXPECT_EQ(HeldBytes::kIdleBlocks - 3, store->idle());
    again.append(plain.data(), 3 * block);
    EXPECT_EQ(HeldBytes::kIdleBlocks - 3, store->idle());
    EXPECT_EQ(plain.substr(0, 3 * block), copied(again, 0, 3 * block));

    // Held without a store: the same bytes.
    HeldBytes alone;
    alone.append(plain.data(), block + 1);
    EXPECT_EQ(plain.substr(0, block + 1), copied(alone, 0, 2 * block));
}
