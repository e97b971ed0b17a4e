/*
 * Checks the MD5 and SHA-256 helpers against published vectors, against each other's input forms
 * and against the system's md5sum and sha256sum. The argument type picks the form: a std::string
 * is hashed as text, a std::wstring names a file to read, and a stream is read on from where it
 * stands. Tests that need files put them in a Dir, which lives as long as the test body, so
 * streams opened after it close before the folder goes.
 */
#include "tools/FileException.h"
#include "tools/Md5.h"
#include "tools/Sha256.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qx::tools::Md5;
using qx::tools::Sha256;

namespace {

struct Dir {
    std::string path;
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array and
    // not a string literal.
    Dir()
    {
        char tmpl[] = "/tmp/qxdigest-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Dir()
    {
        // The path goes to rm as one argument with no shell between. Waiting for the child means
        // the folder's removal has ended when the destructor returns.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/rm", "rm", "-rf", path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int st;
        ::waitpid(pid, &st, 0);
    }
};

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The first word a tool prints for the file (the digest of md5sum/sha256sum).
std::string toolDigest(const char* tool, const std::string& file)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    // The child's standard output becomes the pipe. The parent must close its own write end, or
    // the read loop below would never see the end of the output.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::execlp(tool, tool, file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    // Drained before waitpid, since a child blocked on a full pipe would never exit.
    while ((n = ::read(fds[0], buf, sizeof(buf))) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int st;
    ::waitpid(pid, &st, 0);
    // Without a space find gives npos and the whole output is returned. A tool that cannot be
    // started yields an empty string, so the comparison fails.
    return out.substr(0, out.find(' '));
}

std::string randomBytes(size_t size, unsigned seed)
{
    // The generator's sequence is fixed by the standard, so a seed gives the same bytes on each
    // run and a failure can be repeated.
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

} // namespace

TEST(Digest, KnownVectors)
{
    struct {
        std::string input;
        const char* md5;
        const char* sha256;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
         "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(cases[i].md5, Md5::compute(cases[i].input)) << i;
        EXPECT_EQ(cases[i].sha256, Sha256::compute(cases[i].input)) << i;
    }
}

// The first three bytes are set by hand: 0x05 would lose its zero without padding, and 0xff and
// 0x80 would grow to eight digits if sign-extended.
TEST(Digest, HexFormKeepsLeadingZerosAndHighBytes)
{
    unsigned char bytes[32];
    for (int i = 0; i < 32; ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 % 256);
    bytes[0] = 0x05;
    bytes[1] = 0xff;
    bytes[2] = 0x80;
    const std::string md5 = Md5::transformToString(bytes, 64);
    EXPECT_EQ(32u, md5.size()) << "MD5 always formats 16 bytes";
    EXPECT_EQ("05ff80", md5.substr(0, 6));
    const std::string sha = Sha256::transformToString(bytes, 64);
    EXPECT_EQ(64u, sha.size());
    // Both format the same array, so the 16 bytes MD5 prints must be the first 32 characters of
    // the longer form.
    EXPECT_EQ(md5, sha.substr(0, 32));
    EXPECT_EQ(16u, Sha256::transformToString(bytes, 16).size());
}

TEST(Digest, FilesMatchTheTextFormsAndTheSystemTools)
{
    Dir d;
    // Around the read buffer of 10240 bytes, and a larger file.
    for (size_t size : {size_t(0), size_t(1), size_t(10239), size_t(10240), size_t(10241), size_t(3 << 20)}) {
        // The size doubles as the seed, so the content differs from size to size yet stays
        // repeatable.
        const std::string bytes = randomBytes(size, static_cast<unsigned>(size));
        const std::string path = d.path + "/f" + std::to_string(size);
        writeFile(path, bytes);
        // Widening selects the file overload; the narrow path would itself be hashed as text.
        const std::wstring wpath = qx::tools::widen(path);
        EXPECT_EQ(Md5::compute(bytes), Md5::compute(wpath)) << size;
        EXPECT_EQ(Sha256::compute(bytes), Sha256::compute(wpath, false)) << size;
        EXPECT_EQ(Sha256::compute(bytes), Sha256::compute(wpath, true)) << size;
        EXPECT_EQ(toolDigest("md5sum", path), Md5::compute(wpath)) << size;
        EXPECT_EQ(toolDigest("sha256sum", path), Sha256::compute(wpath, true)) << size;
    }
}

TEST(Digest, StreamsAreReadFromTheirCurrentPlaceAndStayOpen)
{
    Dir d;
    const std::string path = d.path + "/f";
    writeFile(path, "headerbody");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // close_handle gives the descriptor to the stream, which closes it when destroyed, so the test
    // must not close it too.
    boost::iostreams::file_descriptor_source stream(fd, boost::iostreams::close_handle);
    char skip[6];
    // Takes "header" off the front, leaving the digest only "body".
    ASSERT_EQ(6, stream.read(skip, 6));
    EXPECT_EQ(Md5::compute(std::string("body")), Md5::compute(stream));
    // An open stream still shares its file offset with fd, so seeking fd back to 0 makes the next
    // digest cover all ten bytes.
    EXPECT_TRUE(stream.is_open());
    ::lseek(fd, 0, SEEK_SET);
    EXPECT_EQ(Sha256::compute(std::string("headerbody")), Sha256::compute(stream));
}

// An empty file has a valid digest of its own, so a swallowed read error would look like a real
// result.
TEST(Digest, AFileThatCannotBeReadIsAnErrorNeverTheDigestOfNothing)
{
    Dir d;
    const std::string missing = d.path + "/missing";
    const std::wstring wmissing = qx::tools::widen(missing);
    EXPECT_THROW(Md5::compute(wmissing), qx::tools::FileException);
    EXPECT_THROW(Sha256::compute(wmissing, false), qx::tools::FileException);
    EXPECT_THROW(Sha256::compute(wmissing, true), qx::tools::FileException);
    EXPECT_NE(0, ::access(missing.c_str(), F_OK)) << "reading never creates the file";

    // A folder opens but cannot be read.
    EXPECT_THROW(Md5::compute(qx::tools::widen(d.path)), qx::tools::FileException);
    EXPECT_THROW(Sha256::compute(qx::tools::widen(d.path), true), qx::tools::FileException);
}
