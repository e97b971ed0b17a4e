/*
 * Exercises the in-memory streams and the two digest streams stacked on them. A memory output
 * stream appends to a string owned by the test, and a digest stream hands each write on to the
 * stream it was given while feeding its digest. Reading the digest ends one calculation and starts
 * the next, so the order of writes and queries decides what the checks expect.
 */
#include "dao/Md5OutputStream.h"
#include "dao/MemoryInputStream.h"
#include "dao/MemoryOutputStream.h"
#include "dao/ShaOutputStream.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace qx::dao;

namespace {

TEST(MemoryStreamTest, InputEndsWithZeroAndCountsWhatIsLeft)
{
    const std::string text = "abc";
    MemoryInputStream in(text);
    char buffer[8] = {};
    // The rows share one stream and must stay in order, since each read continues where the last
    // one stopped.
    const struct {
        int count;
        int answer;
        std::string bytes;
        unsigned long left;
    } steps[] = {
        {2, 2, "ab", 1},
        {2, 1, "c", 0},
        {2, 0, "", 0},
        {2, 0, "", 0},
    };
    EXPECT_EQ(in.getSize(), 3u);
    for (const auto& step : steps) {
        const int got = in.read(buffer, step.count);
        EXPECT_EQ(got, step.answer);
        // A negative answer would turn into a huge length here, hence the clamp to 0.
        EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), step.bytes);
        EXPECT_EQ(in.getSize(), step.left);
    }

    const std::string empty;
    MemoryInputStream none(empty);
    EXPECT_EQ(none.getSize(), 0u);
    EXPECT_EQ(none.read(buffer, 8), 0);

    MemoryInputStream all(text);
    EXPECT_EQ(all.read(buffer, 0), 0);
    EXPECT_EQ(all.read(buffer, 8), 3);
}

TEST(MemoryStreamTest, OutputAppendsEveryWriteToTheCallersString)
{
    std::string target = "x";
    MemoryOutputStream out(target);
    EXPECT_EQ(out.write("ab", 2), 2);
    // The temporary string lives until the end of the statement, so its data pointer is valid
    // during the call; the explicit length 3 keeps the zero byte.
    EXPECT_EQ(out.write(std::string("c\0d", 3).data(), 3), 3);
    out.stop();
    EXPECT_EQ(out.write("e", 1), 1) << "stop changes nothing for a memory stream";
    EXPECT_EQ(target, std::string("xabc\0de", 7));
    EXPECT_EQ(&out.getBuffer(), &target);
    EXPECT_EQ(out.getLastStreamMD5(), "");
    EXPECT_EQ(out.getLastStreamSHA256(), "");
}

struct DigestCase {
    std::string input;
    std::string md5;
    std::string sha256;
};

std::vector<DigestCase> digestCases()
{
    return {
        {"", "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

// Writes the input in uneven pieces.
void writeInPieces(IOutputStream& stream, const std::string& input)
{
    std::size_t done = 0;
    int piece = 1;
    while (done < input.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(piece, input.size() - done));
        // ASSERT_EQ returns from this helper only, so the calling test still runs its own checks.
        ASSERT_EQ(stream.write(input.data() + done, count), count);
        done += count;
        // Gives sizes 1, 4, 13, 40 and so on; the 56-byte input goes out as 1, 4, 13 and the
        // remaining 38.
        piece = piece * 3 + 1;
    }
}

TEST(DigestStreamTest, DigestsWhatPassesAndPassesItOnUnchanged)
{
    for (const DigestCase& c : digestCases()) {
        SCOPED_TRACE(c.input.substr(0, 20));
        std::string md5Sink, shaSink;
        Md5OutputStream md5(std::make_shared<MemoryOutputStream>(md5Sink), c.input.size());
        ShaOutputStream sha(std::make_shared<MemoryOutputStream>(shaSink), c.input.size());
        writeInPieces(md5, c.input);
        writeInPieces(sha, c.input);
        EXPECT_TRUE(md5Sink == c.input);
        EXPECT_TRUE(shaSink == c.input);
        // Asked before the real digests, so a query for the wrong kind that restarted the
        // calculation would show below.
        EXPECT_EQ(md5.getLastStreamSHA256(), "");
        EXPECT_EQ(sha.getLastStreamMD5(), "");
        EXPECT_EQ(md5.getLastStreamMD5(), c.md5);
        EXPECT_EQ(sha.getLastStreamSHA256(), c.sha256);
    }
}

TEST(DigestStreamTest, AskingRestartsTheDigest)
{
    const std::vector<DigestCase> cases = digestCases();
    std::string sink;
    // The size is given as 0 although bytes follow; the digests must not depend on it.
    Md5OutputStream md5(std::make_shared<MemoryOutputStream>(sink), 0);
    ShaOutputStream sha(std::make_shared<MemoryOutputStream>(sink), 0);
    md5.write("a", 1);
    md5.write("bc", 2);
    sha.write("abc", 3);
    EXPECT_EQ(md5.getLastStreamMD5(), cases[1].md5);
    EXPECT_EQ(sha.getLastStreamSHA256(), cases[1].sha256);
    EXPECT_EQ(md5.getLastStreamMD5(), cases[0].md5) << "nothing written since";
    EXPECT_EQ(sha.getLastStreamSHA256(), cases[0].sha256);
    md5.write("abc", 3);
    EXPECT_EQ(md5.getLastStreamMD5(), cases[1].md5);

    md5.stop();
    md5.close();
    EXPECT_EQ(md5.write("x", 1), 1) << "stop does not reach the next stream";
    // Both digest streams share the sink: "abc" from md5, "abc" from sha, "abc" again from md5,
    // then the x written after stop and close.
    EXPECT_EQ(sink, "abcabcabcx");
}

TEST(DigestStreamTest, NeedsAStreamToWriteTo)
{
    EXPECT_THROW(Md5OutputStream(std::shared_ptr<IOutputStream>(), 0), std::invalid_argument);
    EXPECT_THROW(ShaOutputStream(std::shared_ptr<IOutputStream>(), 0), std::invalid_argument);
}

} // namespace
