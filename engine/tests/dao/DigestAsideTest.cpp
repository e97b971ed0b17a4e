// The digest made aside of its caller: the same digest however the bytes
// are handed over (copied in pieces, or read into its lent buffers), on its
// thread or at once, and an error of the digest reaches the caller.
#include "dao/CypheredStreamFactory.h"
#include "dao/DigestAside.h"
#include "dao/EvpDigest.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

using qx::dao::CypheredStreamFactory;
using qx::dao::DigestAside;
using qx::dao::EvpDigest;

namespace {

// Repeatable pseudo-random bytes: the seed is fixed and the unsigned product wraps modulo 2^32, so
// a shorter result is a prefix of a longer one. The first step gives x = 1025555898, whose top
// byte is 61.
std::string bytes(std::size_t n)
{
    std::string s(n, '\0');
    std::uint32_t x = 7;
    for (char& c : s)
        c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    return s;
}

std::string sha256(const std::string& data)
{
    EvpDigest digest = EvpDigest::sha256();
    digest.update(data.data(), data.size());
    return digest.finish();
}

// Holds a process-wide setting for one scope. The destructor sets a fixed value rather than the
// one found before, so seams must not be nested.
struct PipeliningSeam {
    explicit PipeliningSeam(CypheredStreamFactory::Pipelining p) { CypheredStreamFactory::setPipelining(p); }
    ~PipeliningSeam() { CypheredStreamFactory::setPipelining(CypheredStreamFactory::Pipelining::kWhenAProcessorIsFree); }
};

} // namespace

TEST(DigestAside, GivesTheSameDigestHoweverTheBytesAreHandedOver)
{
    const std::size_t block = 64 * 1024;
    for (const auto pipelining : {CypheredStreamFactory::Pipelining::kAlways, CypheredStreamFactory::Pipelining::kNever}) {
        PipeliningSeam seam(pipelining);
        const bool aside = pipelining == CypheredStreamFactory::Pipelining::kAlways;
        // Sizes around the block edge: nothing, one byte, one short of a block, exactly one, and
        // eleven full blocks with 7 bytes left over.
        for (const std::size_t size : {std::size_t(0), std::size_t(1), block - 1, block, 11 * block + 7}) {
            for (const bool lent : {false, true}) {
                SCOPED_TRACE(std::to_string(size) + (aside ? " aside" : " at once") + (lent ? ", lent buffers" : ", added"));
                const std::string data = bytes(size);
                EvpDigest digest = EvpDigest::sha256();
                // The callback holds digest by reference, so digest is declared first and outlives
                // the digester.
                DigestAside digester([&digest](const char* d, std::size_t n) { digest.update(d, n); }, size, 0, block);
                EXPECT_EQ(aside, digester.isAside());
                std::size_t at = 0;
                while (at < size) {
                    if (lent) {
                        char* buffer = digester.next();
                        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(buffer) %
                                          qx::platform::FileSystem::kDirectAlignment);
                        const std::size_t n = std::min(block, size - at);
                        std::memcpy(buffer, data.data() + at, n);
                        digester.digest(n);
                        at += n;
                    } else {
                        // Pieces that straddle the buffers.
                        const std::size_t n = std::min<std::size_t>(block / 3 + 1, size - at);
                        // A piece is 21846 bytes, so three make 65538 and the third crosses the
                        // 65536-byte block edge by two bytes.
                        digester.add(data.data() + at, n);
                        at += n;
                    }
                }
                // Must come before digest.finish(): when aside, bytes handed over may still be
                // waiting for the callback.
                digester.finish();
                EXPECT_EQ(sha256(data), digest.finish());
            }
        }
    }
}

TEST(DigestAside, AnErrorOfTheDigestReachesTheCallerAndNothingHangs)
{
    PipeliningSeam seam(CypheredStreamFactory::Pipelining::kAlways);
    const std::size_t block = 4096;
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "finished" : "dropped");
        // Declared outside the try block so that it outlives the digester, whose callback counts
        // in it; it is read only after the digester is destroyed.
        int calls = 0;
        std::string thrown;
        try {
            DigestAside digester(
                [&calls](const char*, std::size_t) {
                    if (++calls == 2)
                        throw std::runtime_error("digest failed");
                },
                1 << 20, 0, block);
            // 64 blocks run far past the second, failing one, so the caller goes on asking for
            // buffers after the failure. The error may therefore surface inside this loop, before
            // finish() is reached.
            for (int i = 0; i < 64; ++i) {
                std::memset(digester.next(), i, block);
                digester.digest(block);
            }
            if (finished)
                digester.finish();
        } catch (const std::runtime_error& e) {
            thrown = e.what();
        }
        // Dropped without finish(): the error may or may not have been seen,
        // but the destructor returned.
        if (finished) {
            EXPECT_EQ("digest failed", thrown);
        }
        // The failing second call is reached in both runs, even when the digester is dropped
        // without finish().
        EXPECT_LE(2, calls);
    }
}
