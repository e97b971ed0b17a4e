/*
 * Checks how constructor arguments turn into an error code, a what() text and saved XML for both
 * exception classes. Tables hold one case per row, and SCOPED_TRACE names the row when an
 * expectation fails. The path cases go from a constructor to the getters and what(), the
 * serialization cases from a constructor through save() to printed XML. The last test wraps an
 * error that the file system really raises.
 */
#include "tools/FileException.h"
#include "tools/SerializableException.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <tinyxml.h>

using qx::tools::FileException;
using qx::tools::SerializableException;
namespace errc = boost::system::errc;

namespace {

std::string saved(const SerializableException& e)
{
    TiXmlElement element("exception");
    e.save(&element);
    // The printer ends an element with a line feed, which is why the expected texts end in "\n".
    // Returning by value copies the text before the printer is destroyed.
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.Str();
}

} // namespace

TEST(FileException, ConstructorsGiveCodeAndPathsInWhat)
{
    struct Case {
        const char* name;
        FileException e;
        int code;
        std::wstring path1, path2;
        std::string what;
    };
    const Case cases[] = {
        {"message and code", FileException("denied", errc::permission_denied), 13, L"", L"", "denied"},
        {"message and path", FileException("failed", L"/a"), 5, L"/a", L"", "failed\nPath1: /a"},
        {"path and code", FileException("denied", L"/a", errc::permission_denied), 13, L"/a", L"",
         "denied\nPath1: /a"},
        {"two paths", FileException("move", L"/a", L"/b"), 5, L"/a", L"/b", "move\nPath1: /a\nPath2: /b"},
        {"two paths and code", FileException("full", L"/a", L"/b", errc::no_space_on_device), 28, L"/a",
         L"/b", "full\nPath1: /a\nPath2: /b"},
        {"only path 2", FileException("move", L"", L"/b"), 5, L"", L"/b", "move\nPath2: /b"},
        {"non-ASCII path", FileException("x", L"/\u00e9t\u00e9"), 5, L"/\u00e9t\u00e9", L"",
         "x\nPath1: /\xc3\xa9t\xc3\xa9"},
        {"unpaired surrogate", FileException("x", std::wstring(L"/a") + wchar_t(0xD800), L"/b"), 5,
         std::wstring(L"/a") + wchar_t(0xD800), L"/b", "x\nPath1: ???\nPath2: /b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.e.getErrorCode(), c.code);
        EXPECT_EQ(c.e.getPath1(), c.path1);
        EXPECT_EQ(c.e.getPath2(), c.path2);
        EXPECT_EQ(std::string(c.e.what()), c.what);
        // Caught as its base, the same text is reported.
        const std::exception& base = c.e;
        EXPECT_EQ(std::string(base.what()), c.what);
    }
}

TEST(FileException, ConditionsBecomeTheEngineNumbers)
{
    // The engine's numbers are a contract with the GUI and stored data; a
    // condition given by the host must not keep the host's numbering.
    struct Case {
        errc::errc_t condition;
        int engine;
    } const cases[] = {
        {errc::no_such_file_or_directory, 2},     {errc::permission_denied, 13},
        {errc::operation_not_permitted, 13},      {errc::no_space_on_device, 28},
        {errc::read_only_file_system, 30},        {errc::resource_unavailable_try_again, 35},
        {errc::network_unreachable, 51},          {errc::host_unreachable, 65},
        {errc::resource_deadlock_would_occur, 5}, // 35 on Linux, which the GUI would read as EAGAIN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // All three constructors that take a condition must translate it alike. On Linux
        // resource_unavailable_try_again is 11, for example, and each of them must report 35; a
        // condition without an engine number falls back to 5.
        EXPECT_EQ(FileException("m", c.condition).getErrorCode(), c.engine);
        EXPECT_EQ(FileException("m", L"/a", c.condition).getErrorCode(), c.engine);
        EXPECT_EQ(FileException("m", L"/a", L"/b", c.condition).getErrorCode(), c.engine);
    }
}

TEST(SerializableException, SaveWritesCodeAndWhatText)
{
    struct Case {
        const char* name;
        // A pointer to the base lets a FileException sit in the table without being sliced, so its
        // row shows that saving through the base keeps the paths.
        std::shared_ptr<SerializableException> e;
        std::string xml;
    };
    // The wrapped logic_error is a temporary that is gone before save() runs, so the wrapper must
    // hold its own copy of "oops".
    const Case cases[] = {
        {"negative code", std::make_shared<SerializableException>("bad", -1),
         "<exception code=\"-1\">bad</exception>\n"},
        {"wrapped standard exception", std::make_shared<SerializableException>(std::logic_error("oops"), 0),
         "<exception code=\"0\">oops</exception>\n"},
        {"empty message keeps an empty text", std::make_shared<SerializableException>("", 0),
         "<exception code=\"0\"></exception>\n"},
        {"markup in the message is escaped", std::make_shared<SerializableException>("a<b & \"c\"", 7),
         "<exception code=\"7\">a&lt;b &amp; &quot;c&quot;</exception>\n"},
        // TinyXML writes the line feeds of a text as character references.
        {"file exception writes its paths",
         std::make_shared<FileException>("denied", L"/a", L"/b", errc::permission_denied),
         "<exception code=\"13\">denied&#x0A;Path1: /a&#x0A;Path2: /b</exception>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(saved(*c.e), c.xml);
    }
}

TEST(SerializableException, WrapsTheTextOfAFileSystemError)
{
    // The file-system library's errors are standard exceptions that the
    // boundaries wrap with their message.
    try {
        boost::filesystem::file_size("/nonexistent/qx-exception-test");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        SerializableException wrapped(e, 0);
        EXPECT_EQ(std::string(wrapped.what()), std::string(e.what()));
        // The code is the 0 passed in, not the number of the file-system error.
        EXPECT_EQ(wrapped.getErrorCode(), 0);
    }
}
