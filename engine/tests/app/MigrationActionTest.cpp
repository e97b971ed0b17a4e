// Converting the older data layout: whole trees compared before and after,
// the events, a failing callback, and a run cut short in the callback
// followed by a second run.

#include "app/MigrationAction.h"
#include "app/MigrationFinishedObserver.h"
#include "app/ProfileInfo.h"
#include "events/EventQueue.h"
#include "events/IEvent.h"
#include "events/IObserver.h"
#include "options/Engine.h"
#include "options/Options.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include "ProfileStoreSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using qx::app::MigrationAction;
using qx::app::Profile;
using namespace qxtest;

namespace {

// Every path below the folder, sorted: "dir/", "file=content", and a
// profile file as "qxOptions.xml" alone (its identifiers and dates differ
// from run to run).
void walk(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    DIR* d = ::opendir(folder.c_str());
    // A folder that cannot be opened adds no lines, so a missing one compares as empty.
    if (!d)
        return;
    // The names are gathered and the handle closed before going deeper, so only one folder is open
    // at a time however deep the tree is.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    ::closedir(d);
    for (const std::string& n : names) {
        const std::string path = folder + "/" + n;
        struct stat st;
        ::lstat(path.c_str(), &st);
        // lstat does not follow links, so a link to a folder is not walked into. A qxOptions.xml
        // without "<profile" in it, such as the old options, goes to the last branch and is
        // compared with its content.
        if (S_ISDIR(st.st_mode)) {
            out.push_back(prefix + n + "/");
            walk(path, prefix + n + "/", out);
        } else if (n == "qxOptions.xml" && readFile(path).find("<profile") != std::string::npos) {
            out.push_back(prefix + n);
        } else {
            out.push_back(prefix + n + "=" + readFile(path));
        }
    }
}

std::string tree(const std::string& folder)
{
    std::vector<std::string> lines;
    walk(folder, "", lines);
    // readdir gives names in no fixed order. Sorting by bytes puts ".FILES/" before "FILES/" and
    // capitals before small letters, and the expected trees are written in that order.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// Makes each folder on the way and then the file. A path ending in a slash makes folders only:
// "r/empty/" gives r and r/empty and writes nothing.
void put(const std::string& root, const std::string& relative, const std::string& content)
{
    std::string path = root;
    std::string::size_type start = 0;
    // Each slash ends one folder name. For "r/a/x.current" the rounds make r and then r/a; a
    // folder that is already there makes mkdir fail, which does not matter here.
    for (std::string::size_type slash; (slash = relative.find('/', start)) != std::string::npos;
         start = slash + 1) {
        path = root + "/" + relative.substr(0, slash);
        ::mkdir(path.c_str(), 0755);
    }
    if (!relative.empty() && relative.back() == '/')
        return;
    writeFile(root + "/" + relative, content);
}

// The 7 is the mark the tests look for in the new profile, to see that these options were really
// taken over.
const char* const kOldOptions =
    "<options><engine nbRevisionToKeep=\"7\" /><syncRules><syncRule type=\"FILE\" location=\"LOCAL\">"
    "<targets /><filters /></syncRule></syncRules></options>";

// A data path with its application path "My Backup" and a store on it.
class Layout {
  public:
    Layout() : m_data(m_dir / "data"), m_app(m_data + "/My Backup")
    {
        ::mkdir(m_data.c_str(), 0755);
        ::mkdir(m_app.c_str(), 0755);
        // Made only after both folders exist, since the store works inside the application path.
        m_store = std::make_shared<qx::app::ProfileDao>(
            W(m_app), std::make_shared<qx::options::EmptyTargetfactory>(),
            std::make_shared<qx::options::FilterFactory>(),
            std::make_shared<qx::options::HostPropertiesFactory>(L"d"), "MORVANEONLINE");
    }

    const std::string& data() const { return m_data; }
    const std::string& app() const { return m_app; }
    qx::app::ProfileDao& store() { return *m_store; }

    // Takes the old options into the default profile, as the application
    // does: the profile is made when missing, then its options replaced.
    MigrationAction::Callback takeOptions()
    {
        // The callback holds a pointer to this layout, so the layout must outlive every run that
        // uses it.
        return [this](const std::wstring& file) {
            std::string text;
            // A file that cannot be read leaves the text empty. The document then has no root
            // element, and the callback returns below without making a profile.
            try {
                text = readFile(qx::tools::narrow(file));
            } catch (...) {
            }
            TiXmlDocument document;
            qx::tools::TiXmlTools::parseText(document, text);
            if (document.Error() || !document.RootElement())
                return;
            // The answer is not needed: after a run that was cut short the profile may be there
            // already, and reading it next works in both cases.
            m_store->create(L"Default", nullptr);
            Profile profile = m_store->read(L"Default");
            // The root element decides what is replaced: old options fill only the configuration,
            // while any other root is loaded as a whole profile.
            if (document.RootElement()->ValueStr() == "options")
                profile.getConfig()->load(*document.RootElement());
            else
                profile.load(*document.RootElement(), false);
            // Loading a whole profile may bring another name along, so the name is set again
            // before the profile is stored.
            profile.getProfileInfo()->setName(L"Default");
            m_store->update(profile);
        };
    }

    // Runs one migration; answers the events pushed and the finished count.
    std::string run(const MigrationAction::Callback& callback)
    {
        // A new queue for each run keeps the events of an earlier run out of the answer.
        const auto queue = std::make_shared<qx::events::EventQueue>();
        MigrationAction action(queue, W(m_data), W(m_app + "/Default/.FILES"), W(m_app),
                               W(m_app + "/Default"), W(m_app + "/Default/FILES"), L"Default", callback);
        int finished = 0;
        // The finished notice comes through an observer and not through the queue, so it is
        // counted apart and can be seen even when no event was pushed.
        action.addObserver(std::make_shared<qx::app::MigrationFinishedObserver>([&finished] { ++finished; }));
        action.execute();
        std::string out;
        // Each type is followed by a comma, so a run without events answers just "finished x1".
        for (const auto& event : queue->pop(100))
            out += event->getType() + ",";
        return out + "finished x" + std::to_string(finished);
    }

  private:
    // Must stay the first member: members are set up in the order they are declared, and the two
    // paths below are built from it. It is also destroyed last, after the store.
    TempDir m_dir;
    std::string m_data;
    std::string m_app;
    std::shared_ptr<qx::app::ProfileDao> m_store;
};

// Each entry stands for one case. Names ending in ".current" are working files and must vanish,
// also straight under the old folder; "recurrent" and "current.txt" only look alike and must
// survive. The folders of the application path are to move, the loose file is not.
void plainOldLayout(Layout& l)
{
    put(l.data(), ".qxData/qxOptions.xml", kOldOptions);
    put(l.data(), ".qxData/snapshot/Documents/a.txt.1", "v1");
    put(l.data(), ".qxData/snapshot/Documents/a.txt.current", "work");
    put(l.data(), ".qxData/snapshot/Only/x.current", "work");
    put(l.data(), ".qxData/snapshot/recurrent", "a revision of recurrent");
    put(l.data(), ".qxData/snapshot/current.txt", "begins with current");
    put(l.data(), ".qxData/revisions/old.txt.1", "older");
    put(l.data(), ".qxData/work.current", "work");
    put(l.app(), "Documents/a.txt", "A");
    put(l.app(), "Pictures/p.jpg", "P");
    put(l.app(), "loose.txt", "a file stays");
}

// The contents of snapshot and revisions end up together in .FILES, and the user's folders under
// FILES. The folder Only is gone, because its one file was a working file, and nothing is left of
// .qxData.
const char* const kPlainOldLayoutAfter = "My Backup/\n"
                                         "My Backup/Default/\n"
                                         "My Backup/Default/.FILES/\n"
                                         "My Backup/Default/.FILES/Documents/\n"
                                         "My Backup/Default/.FILES/Documents/a.txt.1=v1\n"
                                         "My Backup/Default/.FILES/current.txt=begins with current\n"
                                         "My Backup/Default/.FILES/old.txt.1=older\n"
                                         "My Backup/Default/.FILES/recurrent=a revision of recurrent\n"
                                         "My Backup/Default/FILES/\n"
                                         "My Backup/Default/FILES/Documents/\n"
                                         "My Backup/Default/FILES/Documents/a.txt=A\n"
                                         "My Backup/Default/FILES/Pictures/\n"
                                         "My Backup/Default/FILES/Pictures/p.jpg=P\n"
                                         "My Backup/Default/qxOptions.xml\n"
                                         "My Backup/loose.txt=a file stays\n";

} // namespace

TEST(MigrationAction, TheOldLayoutBecomesTheDefaultProfile)
{
    Layout l;
    plainOldLayout(l);
    EXPECT_EQ(l.run(l.takeOptions()), "migration_begin,migration_end,finished x1");
    EXPECT_EQ(tree(l.data()), kPlainOldLayoutAfter);
    const Profile migrated = l.store().read(L"Default");
    // The callback is what carries this value over; the tree above shows only that a profile file
    // exists.
    EXPECT_EQ(migrated.getConfig()->getEngine()->getNbRevisionToKeep(), 7);

    // Nothing left to convert: no events, the notice still comes.
    EXPECT_EQ(l.run(l.takeOptions()), "finished x1");
    EXPECT_EQ(tree(l.data()), kPlainOldLayoutAfter);
}

TEST(MigrationAction, AStaleOldFolderBesideCurrentProfilesLosesNothing)
{
    Layout l;
    // A profile beside the default one must not be taken for a user's folder and moved into FILES.
    ASSERT_TRUE(l.store().create(L"Work", nullptr));
    ASSERT_TRUE(l.store().create(L"Default", nullptr));
    // This revision has the same relative name as one in the old snapshot, put there below with
    // other content, so the two collide.
    put(l.app(), "Default/.FILES/keep.1", "mine");
    // An empty folder is enough to make the name taken, so the folder Taken in the application
    // path cannot be moved.
    put(l.app(), "Default/FILES/Taken/", "");
    put(l.app(), "Taken/t.txt", "stays: the name is taken");
    put(l.app(), "Stuff/s.txt", "S");
    put(l.data(), ".qxData/qxOptions.xml", kOldOptions);
    put(l.data(), ".qxData/snapshot/keep.1", "old");
    put(l.data(), ".qxData/snapshot/sub/new.1", "old new");
    // A file the conversion has no rule for; it must not be deleted with the rest.
    put(l.data(), ".qxData/catalogue.db", "unknown data");
    EXPECT_EQ(l.run(l.takeOptions()), "migration_begin,migration_end,finished x1");
    // What could be moved has moved: sub/new.1 and Stuff. What could not is still there: the
    // colliding keep.1 and the unknown file lie in the renamed old folder together with the old
    // options, and Taken stays where it was. The existing keep.1 still says "mine".
    EXPECT_EQ(tree(l.data()), ".qxData.migrated/\n"
                              ".qxData.migrated/catalogue.db=unknown data\n"
                              ".qxData.migrated/qxOptions.xml=" +
                                  std::string(kOldOptions) +
                                  "\n"
                                  ".qxData.migrated/snapshot/\n"
                                  ".qxData.migrated/snapshot/keep.1=old\n"
                                  "My Backup/\n"
                                  "My Backup/Default/\n"
                                  "My Backup/Default/.FILES/\n"
                                  "My Backup/Default/.FILES/keep.1=mine\n"
                                  "My Backup/Default/.FILES/sub/\n"
                                  "My Backup/Default/.FILES/sub/new.1=old new\n"
                                  "My Backup/Default/FILES/\n"
                                  "My Backup/Default/FILES/Stuff/\n"
                                  "My Backup/Default/FILES/Stuff/s.txt=S\n"
                                  "My Backup/Default/FILES/Taken/\n"
                                  "My Backup/Default/qxOptions.xml\n"
                                  "My Backup/Taken/\n"
                                  "My Backup/Taken/t.txt=stays: the name is taken\n"
                                  "My Backup/Work/\n"
                                  "My Backup/Work/.FILES/\n"
                                  "My Backup/Work/FILES/\n"
                                  "My Backup/Work/qxOptions.xml\n");
    // The kept folder is not converted again; a new old folder is kept
    // under the next free name.
    EXPECT_EQ(l.run(l.takeOptions()), "finished x1");
    // The name .qxData.migrated is in use from the first run, so this folder gets the suffix ".2".
    put(l.data(), ".qxData/catalogue.db", "again");
    EXPECT_EQ(l.run(l.takeOptions()), "migration_begin,migration_end,finished x1");
    EXPECT_EQ(readFile(l.data() + "/.qxData.migrated.2/catalogue.db"), "again");
}

TEST(MigrationAction, RevisionsWithNothingToReplaceThemStay)
{
    Layout l;
    ASSERT_TRUE(l.store().create(L"Default", nullptr));
    // The old folder made below has options but no snapshot or revisions, so nothing could take
    // the place of this revision if the conversion cleared .FILES first.
    put(l.app(), "Default/.FILES/r.1", "mine");
    put(l.data(), ".qxData/qxOptions.xml", kOldOptions);
    const std::string before = tree(l.app());
    EXPECT_EQ(l.run(l.takeOptions()), "migration_begin,migration_end,finished x1");
    // The tree lists a profile file by name alone, so the options taken in by the callback do not
    // disturb this comparison.
    EXPECT_EQ(tree(l.app()), before);
    // Nothing was in the way and the options were taken, so the old folder is removed and not kept
    // under another name.
    EXPECT_EQ(listing(l.data()), "My Backup");
}

TEST(MigrationAction, AFailingCallbackIsReportedAndTheEngineStillStarts)
{
    Layout l;
    plainOldLayout(l);
    // The exception becomes an event between begin and end, and the finished notice still comes
    // exactly once.
    EXPECT_EQ(l.run([](const std::wstring&) { throw std::runtime_error("the old options cannot be taken"); }),
              "migration_begin,exception,migration_end,finished x1");
    // The options were not taken: the old folder is kept with them.
    EXPECT_EQ(readFile(l.data() + "/.qxData.migrated/qxOptions.xml"), kOldOptions);
    // The user's folders are moved even though the options were not taken.
    EXPECT_EQ(listing(l.app() + "/Default/FILES"), "Documents,Pictures");
}

TEST(MigrationAction, ARunCutShortInTheCallbackThenASecondRunEndLikeOneRun)
{
    // The reference: an uninterrupted run on the same starting tree, whose result the interrupted
    // one has to reach.
    Layout once;
    plainOldLayout(once);
    ASSERT_EQ(once.run(once.takeOptions()), "migration_begin,migration_end,finished x1");

    Layout cut;
    plainOldLayout(cut);
    QX_RUN_IN_CHILD(child, 0, [&] {
        cut.run([&](const std::wstring&) {
            // Leaves the hardest state for the second run: the default profile exists, but without
            // the old options in it.
            cut.store().create(L"Default", nullptr);
            ::_exit(0); // the process ends in the middle of taking the options
        });
        return std::string("the callback returned");
    });
    // The text would be there only if the callback had come back, and then the run would not have
    // been cut short.
    EXPECT_EQ(child.text.find("the callback returned"), std::string::npos);
    // The old options must still be in place while the callback runs; without them a second run
    // would have nothing to take.
    EXPECT_TRUE(exists(cut.data() + "/.qxData/qxOptions.xml"));
    // The profile was made by the child process, so the store object in this process has not seen
    // it and must not answer from what it knew before.
    cut.store().setDirty();
    EXPECT_EQ(cut.run(cut.takeOptions()), "migration_begin,migration_end,finished x1");
    EXPECT_EQ(tree(cut.data()), tree(once.data()));
    // The value can come only from the second run, because the child ended before it read the old
    // options.
    EXPECT_EQ(cut.store().read(L"Default").getConfig()->getEngine()->getNbRevisionToKeep(), 7);
}

TEST(MigrationAction, RemovingUnusedFilesMatchesWholePathsAndEmptiesFolders)
{
    TempDir t;
    put(t.path(), "r/a/x.current", "");
    put(t.path(), "r/a/b/y.current", "");
    put(t.path(), "r/recurrent", "");
    // A file called just "current" has no dot before the word, so it is no working file and keeps
    // its folder alive.
    put(t.path(), "r/c/current", "");
    put(t.path(), "r/empty/", "");
    MigrationAction::removeAllUnusedFiles(W(t / "r"), MigrationAction::kWorkingFilePattern);
    // The folders a, a/b and empty are gone: the first two became empty when their files were
    // removed, the last was empty from the start.
    EXPECT_EQ(tree(t / "r"), "c/\nc/current=\nrecurrent=\n");
    EXPECT_FALSE(MigrationAction::emptyFolder(W(t / "r/c")));
    // A folder that does not exist must be passed over without an exception.
    MigrationAction::removeAllUnusedFiles(W(t / "missing"), ".*");
    // This pattern matches every path, so the two files kept above go now, and the folder c with
    // them.
    MigrationAction::removeAllUnusedFiles(W(t / "r"), ".*");
    EXPECT_TRUE(MigrationAction::emptyFolder(W(t / "r")));
}
