// unity-build: off
// ctest-label: integration
// What a no-change run of an enciphered profile (the mirror behind its
// catalogue, as the application builds it) decides for each kind of change
// among many unchanged files in several folders, with the whole run's
// events in their order, written against the run that loads every mirror
// file from its row: a walk that judges pairs from the listings says the
// same.
#include "app/BackupDaoFactory.h"
#include "engine/RunSupport.h"
#include "filedao/CatalogDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace qxtest;
typedef std::vector<std::string> Texts;

namespace {

const std::time_t kT0 = 1262606709;

void makeFile(const std::string& path, const std::string& bytes, std::time_t modified = kT0)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    writeFile(path, bytes);
    boost::filesystem::last_write_time(path, modified);
}

// The events of the items below the computer's folder, and the run's end.
Texts under(const Texts& texts)
{
    Texts out;
    for (const std::string& t : texts) {
        const std::string::size_type space = t.find(' ');
        if (t.compare(0, 8, "sync_end") == 0 || t.compare(0, 9, "exception") == 0 ||
            (space != std::string::npos && t.compare(space + 1, 5, "/home") == 0))
            out.push_back(t);
    }
    return out;
}

std::shared_ptr<qx::dao::IDao> enciphered(TestProfile& profile)
{
    const auto vault = qx::app::BackupDaoFactory::catalogueSnapshot(profile.snap, profile.cypher, profile.p);
    qx::app::DaoRegistry::getInstance().registerDao(vault);
    return vault;
}

} // namespace

TEST(EncipheredNoChangeRun, DecidesEachKindOfChangeAndLeavesTheRestInOrder)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& bytes)> change;
        Texts events; // what the run tells of the item
    };
    const std::vector<Case> cases = {
        {"size one byte more, same time",
         [](const std::string& p, const std::string& b) { makeFile(p, b + "!", kT0); },
         {"UPDATING", "UPDATED"}},
        {"same size and bytes, 3 s later",
         [](const std::string& p, const std::string& b) { makeFile(p, b, kT0 + 3); },
         {"UPDATING", "UPDATED"}},
        {"same size, other bytes, 3 s later",
         [](const std::string& p, const std::string& b) { makeFile(p, std::string(b.size(), 'x'), kT0 + 3); },
         {"UPDATING", "UPDATED"}},
        {"same size, 2 s later, other bytes",
         [](const std::string& p, const std::string& b) { makeFile(p, std::string(b.size(), 'z'), kT0 + 2); },
         {"NOP"}},
        {"same size, 2 s earlier, other bytes",
         [](const std::string& p, const std::string& b) { makeFile(p, std::string(b.size(), 'y'), kT0 - 2); },
         {"NOP"}},
        {"replaced by a folder of its name",
         [](const std::string& p, const std::string&) {
             boost::filesystem::remove(p);
             makeFile(p + "/inner.txt", "inner");
         },
         {"BACKINGUP", "BACKEDUP", "BACKINGUP /inner.txt", "BACKEDUP /inner.txt"}},
        {"deleted, made again with another size and time",
         [](const std::string& p, const std::string& b) {
             boost::filesystem::remove(p);
             makeFile(p, b + b, kT0 + 3600);
         },
         {"UPDATING", "UPDATED"}},
    };

    TestProfile profile(std::string(), 3, aesCypher("0123456789abcdef"));
    const int kFolders = 3, kPerFolder = 300; // several reports' worth of unchanged files per folder
    std::vector<std::string> all;             // relative paths, in the walk's order
    std::map<std::string, std::string> bytes;
    for (int d = 0; d < kFolders; ++d) {
        all.push_back("d" + std::to_string(d));
        for (int i = 0; i < kPerFolder; ++i) {
            const std::string name = "d" + std::to_string(d) + "/f" + std::to_string(10000 + i);
            all.push_back(name);
            bytes[name] = "file " + std::to_string(d * kPerFolder + i);
            makeFile(profile.home + "/" + name, bytes[name]);
        }
        boost::filesystem::last_write_time(profile.home + "/d" + std::to_string(d), kT0);
    }
    Runner runner(profile.root);
    ASSERT_TRUE(runner.run(qx::engine::DaoTriple(profile.host, enciphered(profile), profile.dev)));
    ASSERT_EQ("sync_end COMPLETE", runner.recorder->texts().back());

    std::map<std::string, const Case*> changed;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::string name =
            "d" + std::to_string(c % kFolders) + "/f" + std::to_string(10000 + 37 * (c + 1) % kPerFolder);
        ASSERT_TRUE(bytes.count(name)) << name;
        changed[name] = &cases[c];
        cases[c].change(profile.home + "/" + name, bytes[name]);
    }
    for (int d = 0; d < kFolders; ++d)
        boost::filesystem::last_write_time(profile.home + "/d" + std::to_string(d), kT0);

    // Twice: a new session's DAOs, and again on the same DAOs (their caches
    // as the first run left them), each finding the same.
    Texts expected = {"NOP /home"};
    for (const std::string& name : all) {
        const std::string item = "/home/" + name;
        const auto it = changed.find(name);
        if (it == changed.end()) {
            expected.push_back("NOP " + item);
            continue;
        }
        for (const std::string& event : it->second->events)
            expected.push_back(event.find(' ') == std::string::npos ? event + " " + item
                                                                    : event.substr(0, event.find(' ')) + " " + item +
                                                                          event.substr(event.find(' ') + 1));
    }
    expected.push_back("sync_end COMPLETE");
    profile.build();
    const qx::engine::DaoTriple daos(profile.host, enciphered(profile), profile.dev);
    runner.recorder->clear();
    ASSERT_TRUE(runner.run(daos));
    EXPECT_EQ(expected, under(runner.recorder->texts()));

    // Then nothing is left to do, on the same DAOs.
    runner.recorder->clear();
    ASSERT_TRUE(runner.run(daos));
    Texts nothing;
    for (const std::string& t : under(runner.recorder->texts()))
        if (t.compare(0, 4, "NOP ") != 0)
            nothing.push_back(t);
    EXPECT_EQ(Texts{"sync_end COMPLETE"}, nothing);
}
