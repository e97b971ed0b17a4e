#include "tools/FileName.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

namespace {

// The walks take every entry's name from fileNameOf instead of filename():
// whatever the form of the path, the two must agree.
TEST(FileNameOf, AnswersWhatFilenameAnswersForEveryFormOfPath)
{
    const char* const paths[] = {
        "",           "/",         "//",         "///",          "/a",          "/a/b",    "/a/b/",
        "/a//b",      "/a/./b",    "/a/..",      "/a/.",         "/a/b.txt",    "//host",  "//host/a",
        "a",          "a/b",       "a/b/",       ".",            "..",          "/.hidden", "/a/\xC3\xA9t\xC3\xA9",
        "/a/\xFF\xFE", "/dir/name with spaces", "/x/y/z/.~partial.123456.part",
    };
    for (const char* text : paths) {
        const boost::filesystem::path p(text);
        EXPECT_EQ(p.filename().string(), qx::tools::fileNameOf(p)) << "path \"" << text << "\"";
    }
}

} // namespace
