/*
 * Checks a driver that enciphers what it stores on top of another driver, by comparing its answers
 * with what a bare DiskFileDriver sees at the same path. The first tests call the decorator
 * directly for capabilities, sizes, digests, times and refusals; the later ones push whole copies
 * through Conveyor and FileOperator, with the cipher stream writing on its own thread or not. That
 * threading choice is a static setting of CypheredStreamFactory, so a test that changes it sets
 * kWhenAProcessorIsFree again afterwards.
 */
#include "dao/Conveyor.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/IInputStream.h"
#include "dao/IOutputStream.h"
#include "diskfiledao/DiskFileDriver.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/FileOperator.h"
#include "support/Sandbox.h"
#include "support/TestDrivers.h"

#include <boost/lexical_cast.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

using qx::dao::Conveyor;
using qx::dao::CypheredStreamFactory;
using qx::diskfiledao::DiskFileDriver;
using qx::filedao::FileOperator;
using qx::filedao::EncyptionDecorator;
using namespace qxtest;

namespace {
// Sixteen characters make a 128-bit AES key. The golden digests further down hold only for this
// key.
const std::string kKey = "0123456789abcdef";
}

TEST(EncyptionDecorator, NeverCopiesDirectlyAndKeepsTheRestOfTheWrappedCapabilities)
{
    auto disk = std::make_shared<DiskFileDriver>();
    struct Case {
        bool direct, streaming, streamUser, transaction;
    };
    // Each of the three forwarded flags is true in one row and false in another, so neither a
    // constant answer nor two swapped flags would pass.
    const Case cases[] = {{true, true, false, false}, {true, false, true, true}, {false, true, true, false}};
    for (const Case& c : cases) {
        auto wrapped = std::make_shared<CapabilitiesDriver>(disk, c.direct, c.streaming, c.streamUser, c.transaction);
        // The decorator is a temporary that ends with this statement, so the capabilities must
        // stay usable without it.
        const auto caps = EncyptionDecorator(wrapped, aesCypher(kKey), false).getCapabilities();
        EXPECT_FALSE(caps->isDirectCopySupported());
        EXPECT_EQ(c.streaming, caps->isStreamingSupported());
        EXPECT_EQ(c.streamUser, caps->isStreamUserSupported());
        EXPECT_EQ(c.transaction, caps->isTransactionSupported());
    }
}

TEST(EncyptionDecorator, StoresEncipheredAndReportsPlainSizes)
{
    TempDir t;
    auto disk = std::make_shared<DiskFileDriver>();
    EncyptionDecorator d(disk, aesCypher(kKey), true);

    d.createEmptyFile(t / "sub/empty");
    // An empty file still takes 32 bytes. The stored sizes checked in these tests fit (n / 16 + 1)
    // * 16 + 16 in whole-number division: 0 gives 32, 100 gives 7 * 16 + 16 = 128, and 3145728
    // gives itself plus 32.
    EXPECT_EQ(32u, readFile(t / "sub/empty").size());
    EXPECT_EQ(0u, d.getFileAttributes(t / "sub/empty").size);

    const std::string plain(100, 'p');
    auto out = d.newOutputStream(t / "hundred", 100, true);
    // Splits the content off the 16-byte block boundary: 60 bytes are three blocks and 12 bytes
    // over, which have to be joined with the next write.
    out->write(plain.data(), 60);
    out->write(plain.data(), 40);
    // Asked for before the stream is released, yet compared below with the digest of the complete
    // stored file, so it has to cover the last block too.
    const std::string streamDigest = out->getLastStreamSHA256();
    out.reset();
    const std::string stored = readFile(t / "hundred");
    EXPECT_EQ(128u, stored.size());
    // Sixteen letters are one AES block of the content; finding them would mean that a block was
    // stored in plain.
    EXPECT_EQ(std::string::npos, stored.find("pppppppppppppppp"));
    EXPECT_EQ(disk->getSHA256(t / "hundred", true), streamDigest);
    EXPECT_EQ(disk->getSHA256(t / "hundred", true), d.getSHA256(t / "hundred", true)); // stored bytes

    const auto attributes = d.getFileAttributes(t / "hundred");
    // The size is the deciphered one, 100 and not 128, while the time is that of the stored file.
    EXPECT_EQ(100u, attributes.size);
    EXPECT_EQ(disk->getFileAttributes(t / "hundred").lastWriteTime, attributes.lastWriteTime);
    EXPECT_EQ("", attributes.md5);

    auto in = d.newInputStream(t / "hundred");
    EXPECT_EQ(100u, in->getSize());
    char buf[256];
    EXPECT_EQ(100, in->read(buf, 256));
    EXPECT_EQ(plain, std::string(buf, 100));

    // Without the digest flag the stream answers what the disk stream answers.
    auto quiet = EncyptionDecorator(disk, aesCypher(kKey), false).newOutputStream(t / "q", 0, true);
    // A digest takes both the constructor's flag and the third argument of newOutputStream: true
    // with true gave one above, false with true gives none here, and true with false gives none
    // below.
    EXPECT_EQ("", quiet->getLastStreamSHA256());

    // An unverified write skips the digest of the stored bytes and stores
    // exactly what the verified one stores.
    auto unverified = d.newOutputStream(t / "unverified", 100, false);
    unverified->write(plain.data(), 100);
    EXPECT_EQ("", unverified->getLastStreamSHA256());
    unverified.reset();
    EXPECT_EQ(stored, readFile(t / "unverified"));
}

TEST(EncyptionDecorator, SetsTimesOnlyAndRefusesForeignFiles)
{
    TempDir t;
    auto disk = std::make_shared<DiskFileDriver>();
    EncyptionDecorator d(disk, aesCypher(kKey), false);
    d.createEmptyFile(t / "f");
    qx::drivers::FileAttributes given;
    given.lastWriteTime = 1100000000;
    given.lastAccessTime = 1100000001;
    // Only the times may take effect: this size must neither resize the stored 32 bytes nor show
    // up as the plain size, and the md5 must not be echoed.
    given.size = 12345;
    given.md5 = "ignored";
    given.catalogID = "7";
    const auto applied = d.setFileAttributes(t / "f", given);
    EXPECT_EQ(1100000000, applied.lastWriteTime);
    EXPECT_EQ("", applied.md5);
    EXPECT_EQ(1100000000, disk->getFileAttributes(t / "f").lastWriteTime);
    EXPECT_EQ(0u, d.getFileAttributes(t / "f").size);
    EXPECT_EQ(32u, readFile(t / "f").size());

    writeFile(t / "plain", "a plain file that was never enciphered");
    // Content that was never enciphered and a wrong key end in the same exception, raised when
    // attributes are asked for or the stream is opened, before a caller has read any byte.
    EXPECT_THROW(d.getFileAttributes(t / "plain"), boost::bad_lexical_cast);
    EXPECT_THROW(EncyptionDecorator(disk, aesCypher("another key 16by"), false).newInputStream(t / "f"),
                 boost::bad_lexical_cast);
}

// With the stream's own thread writing: a verified copy of a large file
// reads back whole, and a full volume fails the copy with its error number
// and leaves nothing behind.
TEST(EncyptionDecorator, PipelinedCopiesVerifyAndAFullVolumeLeavesNothing)
{
    // Holds the setting for the scope of the test; the destructor runs even when an exception
    // leaves the test early. It sets kWhenAProcessorIsFree, not whatever was set before.
    struct AlwaysPipelined {
        AlwaysPipelined() { CypheredStreamFactory::setPipelining(CypheredStreamFactory::Pipelining::kAlways); }
        ~AlwaysPipelined()
        {
            CypheredStreamFactory::setPipelining(CypheredStreamFactory::Pipelining::kWhenAProcessorIsFree);
        }
    } pipelined;
    TempDir t;
    std::string plain(3 << 20, '\0');
    // Repeatable noise from unsigned arithmetic that wraps at 2^32. Seed 7 gives x = 3429651764,
    // whose bits 16 to 23 make the first byte 0x6C.
    unsigned x = 7;
    for (char& c : plain)
        c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
    writeFile(t / "big", plain);
    ::mkdir((t / "vol").c_str(), 0755);
    auto host = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    auto vault = std::make_shared<EncyptionDecorator>(std::make_shared<DiskFileDriver>(), aesCypher(kKey), true);
    auto conveyor = std::make_shared<Conveyor>(host, std::make_shared<FileOperator>(vault), true);
    conveyor->convey(t / "big", t / "copy");
    EXPECT_EQ(plain.size() + 32, readFile(t / "copy").size());
    std::string back;
    auto in = vault->newInputStream(t / "copy");
    std::vector<char> buf(65536);
    for (int n; (n = in->read(buf.data(), static_cast<int>(buf.size()))) > 0;)
        back.append(buf.data(), static_cast<size_t>(n));
    // A plain boolean check, since EXPECT_EQ would print megabytes on a mismatch.
    EXPECT_TRUE(back == plain);

    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        // One megabyte cannot hold the three of the source, so the copy runs out of space partway.
        mountTmpfs(t / "vol", "size=1m");
        return outcome([&] { conveyor->convey(t / "big", t / "vol/copy"); }) + ";" + listing(t / "vol");
    });
    // 28 is ENOSPC on Linux. Nothing after the semicolon means that the listing is empty, so no
    // partial copy stayed behind.
    EXPECT_EQ("28|Failed to write to destination;", r.text);
}

// The stored bytes of a known content never change, however the copy is made
// (verified or not, the large content on the stream's thread or not): stored
// vaults must stay readable. The digests are of files the product wrote
// before its copies were made faster; the two smallest agree with
// `openssl enc -aes-128-ecb -nopad` of the stored layout.
TEST(EncyptionDecorator, CopiesStoreTheBytesTheyAlwaysStored)
{
    struct Case {
        size_t size;
        const char* storedSha256;
    };
    const Case cases[] = {
        {0, "55b6bf81656dd0c3b8578add3861dddfa5d4b310d8b051a0d4003c63d207c1d3"},
        {100, "aa7a4ae72392113f0448b81b2cca2bd385eba0987ec6cdd002ed2ecd3fb80585"},
        {131072 + 3, "2db2c115e6fcb781dbfc1c55e6586628c902fa2d8d69652c93bd744230c758d2"},
        {(3 << 20) + 5, "049cefd037ea480f3cb1a9af6756df76c6434fddf05066929a7f09db90783ac3"},
    };
    TempDir t;
    auto host = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    auto disk = std::make_shared<DiskFileDriver>();
    auto decorator = std::make_shared<EncyptionDecorator>(disk, aesCypher(kKey), true);
    auto vault = std::make_shared<FileOperator>(decorator);
    int copy = 0;
    for (const Case& c : cases) {
        std::string plain(c.size, '\0');
        // The seed and the formula are part of the golden values: another byte sequence would need
        // other digests.
        unsigned x = 11;
        for (char& ch : plain)
            ch = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
        writeFile(t / "source", plain);
        // Four copies for each size, so copy1 to copy4 hold the empty content and the last one is
        // copy16. All four must match the one digest of their size.
        for (const auto pipelining :
             {CypheredStreamFactory::Pipelining::kNever, CypheredStreamFactory::Pipelining::kAlways}) {
            for (const bool verify : {false, true}) {
                SCOPED_TRACE(std::to_string(c.size) + (verify ? " verified" : "") +
                             (pipelining == CypheredStreamFactory::Pipelining::kAlways ? " pipelined" : ""));
                CypheredStreamFactory::setPipelining(pipelining);
                const auto destination = t / ("copy" + std::to_string(++copy));
                vault->createFile(std::make_shared<Conveyor>(host, vault, verify), t / "source", destination);
                CypheredStreamFactory::setPipelining(CypheredStreamFactory::Pipelining::kWhenAProcessorIsFree);
                // Taken through the undecorated driver, so the digest covers the stored bytes.
                EXPECT_EQ(c.storedSha256, disk->getSHA256(destination, false));
                std::string back;
                auto in = vault->getDriver()->newInputStream(destination);
                std::vector<char> buf(65536);
                for (int n; (n = in->read(buf.data(), static_cast<int>(buf.size()))) > 0;)
                    back.append(buf.data(), static_cast<size_t>(n));
                EXPECT_TRUE(back == plain);
            }
        }
    }
    // The new file a copy writes into is made only where nothing lies.
    const std::string kept = readFile(t / "copy1");
    // An existing file is reported with false, not with an exception, and keeps its bytes.
    EXPECT_FALSE(decorator->createNewFile(t / "copy1"));
    EXPECT_EQ(kept, readFile(t / "copy1"));
}
