// The build step that compiles the catalogue's data file must refuse a broken
// file and say where it is broken, rather than let a bad table into the library.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs the catalogue generator script as a child process on small hand-made files and checks its
// exit status, its error text and whether the C++ source appears. Each test builds contents from
// the header and row helpers, passes them to generate(), then looks at errors_ and generated().
// These two describe the latest run only, and the output directory outlives a run within one test.
extern char** environ;

namespace fs = boost::filesystem;

namespace {

const std::string kHeader =
    "key\ten_US\tar_AR\tcs_CS\tda_DK\tde_DE\tes_ES\tfr_FR\tit_IT\tja_JP\tko_KR\tnl_NL\tno_NO"
    "\tpl_PL\tpt_PT\tru_RU\tsv_SV\ttr_TR\tzh_CN\tzh_TW";

// A data row: the key, the English text, then 18 empty translations.
std::string row(const std::string& key, const std::string& english)
{
    // One tab after the key plus 18 after the English text makes 19 tabs, hence the 20 fields that
    // the header has.
    return key + "\t" + english + std::string(18, '\t');
}

class GenMessages : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The random part of the name keeps tests running at the same time out of each other's
        // files.
        dir_ = fs::temp_directory_path() / fs::unique_path("qx-genmessages-%%%%-%%%%");
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        boost::system::error_code ec;
        // The error_code overload reports a failed removal without throwing, so cleanup cannot
        // fail a test.
        fs::remove_all(dir_, ec);
    }

    // Runs the generator on the given file contents; returns its exit status
    // and leaves its error output in errors_.
    int generate(const std::string& contents)
    {
        const fs::path tsv = dir_ / "messages.tsv";
        // The temporary stream is closed at the end of this statement, so the contents are on disk
        // before the child starts. Binary mode keeps carriage returns and invalid bytes as given.
        std::ofstream(tsv.string(), std::ios::binary) << contents;
        const std::string script = std::string(QX_SOURCE_DIR) + "/engine/cmake/gen_messages.py";
        const std::string out = (dir_ / "out").string();
        const std::string err = (dir_ / "stderr.txt").string();
        std::vector<std::string> args = {QX_PYTHON, script, tsv.string(), out};
        std::vector<char*> argv;
        for (std::string& a : args) {
            // These pointers lead into the strings of args, which must stay unchanged until the
            // spawn call.
            argv.push_back(&a[0]);
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sending stderr to a file rather than a pipe means the child cannot block on a full pipe
        // while the parent waits.
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, QX_PYTHON, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start python3";
            return -1;
        }
        int status = 0;
        // The error file is complete only once the child has ended, so the wait comes before the
        // read.
        waitpid(pid, &status, 0);
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        errors_ = text.str();
        // A child killed by a signal gives -1, which matches neither the 0 nor the 1 the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool generated() const { return fs::exists(dir_ / "out" / "MessageCatalogueData.cpp"); }

    fs::path dir_;
    std::string errors_;
};

} // namespace

TEST_F(GenMessages, WritesTheTablesForAGoodFile)
{
    // The doubled backslash puts a backslash and a letter in the file; a real tab would split the
    // field.
    const std::string good = kHeader + "\n" + row("APP_BACKUP_PATH", "FILES") + "\n" +
                             row("QT_TAB", "ends in a tab\\t") + "\n" + row("QT_NBSP", "Learn\\u00A0More") +
                             "\n" + row("menus.menuPrincipal.download", "Download") + "\n";
    ASSERT_EQ(generate(good), 0) << errors_;
    ASSERT_TRUE(generated());
    std::ifstream in((dir_ / "out" / "MessageCatalogueData.cpp").string());
    std::stringstream source;
    source << in.rdbuf();
    EXPECT_NE(source.str().find("rowCount = 4;"), std::string::npos);
    EXPECT_NE(source.str().find("L\"Learn\\u00A0More\""), std::string::npos);
}

TEST_F(GenMessages, RefusesABrokenFileNamingTheLine)
{
    struct Case {
        const char* what;
        std::string contents;
        const char* message; // expected in the error output, after "messages.tsv:"
    };
    const std::string first = kHeader + "\n" + row("FIRST", "First") + "\n";
    const Case cases[] = {
        {"header", "key\ten_US\n" + row("A", "a") + "\n", "1: the header"},
        {"too few fields", first + "SHORT\tShort\t\t\n", "3: 4 fields, expected 20"},
        {"too many fields", first + row("LONG", "Long") + "\t\n", "3: 21 fields, expected 20"},
        {"duplicate key", first + row("FIRST", "Again") + "\n", "3: key FIRST already on line 2"},
        {"key not ASCII", first + row("CL\xC3\x89", "Key") + "\n", "3: key"},
        {"key with a blank", first + row("A KEY", "Key") + "\n", "3: key"},
        {"unknown escape", first + row("ESC", "a\\x") + "\n", "3: ESC en_US: unknown escape \\x"},
        {"short \\u", first + row("U", "\\u00A") + "\n", "3: U en_US: \\u needs four hex digits"},
        {"trailing backslash", first + row("B", "end\\") + "\n", "3: B en_US: backslash at the end"},
        {"literal no-break space", first + row("NB", "Learn\xC2\xA0More") + "\n", "3: NB en_US: invisible"},
        {"literal carriage return", first + row("CR", "line\r") + "\n", "3: CR"},
        {"empty English", first + row("EMPTY", "") + "\n", "3: key EMPTY has no English text"},
        {"not UTF-8", first + row("BAD", "caf\xE9") + "\n", "3: not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, output left by an earlier case could make generated() true for this one.
        fs::remove_all(dir_ / "out");
        EXPECT_EQ(generate(c.contents), 1);
        EXPECT_NE(errors_.find(std::string("messages.tsv:") + c.message), std::string::npos) << errors_;
        EXPECT_FALSE(generated());
    }
}

TEST_F(GenMessages, ReportsEveryFaultOfTheFile)
{
    const std::string contents =
        kHeader + "\n" + row("ONE", "a\\q") + "\n" + row("TWO", "Two") + "\n" + row("ONE", "b") + "\n";
    EXPECT_EQ(generate(contents), 1);
    EXPECT_NE(errors_.find("messages.tsv:2:"), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("messages.tsv:4:"), std::string::npos) << errors_;
}
