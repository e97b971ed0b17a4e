// The drive, file and system functions: the drive list whatever is pending,
// capacities in whole mebibytes of real volumes, UTF-8 text files, and the
// copies and deletions with the places they refuse to touch.
// ctest-label: integration

#include "api/ApiFixture.h"

#include "app/Application.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using qx::app::Application;
using namespace qxtest;

namespace {

// Calls the exported functions as a host would and compares their wide-string answers, the files
// on disk and the error channel. An answer is read as plain text, as XML through attributeOf, or
// as an error through errorMessage. The channel outlives a call, so a test that goes on after an
// expected error clears it first, unless the emptying is what it checks. Tests that need volumes
// of a known size mount them in a child process, which hands its findings back as text for the
// parent to compare.
class DriveFiles : public ApiFixture {
  protected:
    // Stores an error on the backup channel (a refused profile read).
    void makeErrorPending()
    {
        qxBackup_ReadProfile(L"no such profile");
        // A fatal assertion returns from this helper only, so the calling test goes on after a
        // failure here. It also needs the function to return void.
        ASSERT_EQ(qxBackup_IsErrorSet(), 1);
    }
};

// The attribute of the first element of that name in the document.
std::string attributeOf(const std::wstring& document, const char* element, const char* attribute)
{
    TiXmlDocument parsed;
    parsed.Parse(qx::tools::narrow(document).c_str());
    TiXmlHandle handle(&parsed);
    // There is no root when the answer holds no element at all, for instance an empty string. The
    // two bracketed texts keep that case apart from a missing element or attribute in a failure
    // message.
    const TiXmlElement* root = parsed.RootElement();
    if (root == nullptr)
        return "(no document)";
    const TiXmlElement* found = root->ValueStr() == element ? root : nullptr;
    // Looks at the root's direct children only, and stops at the first match; an element nested
    // deeper ends as "(none)".
    for (const TiXmlElement* child = root->FirstChildElement(); !found && child; child = child->NextSiblingElement())
        if (child->ValueStr() == element)
            found = child;
    const char* value = found ? found->Attribute(attribute) : nullptr;
    return value ? value : "(none)";
}

TEST_F(DriveFiles, TheDriveListIsAnsweredWhateverIsPendingAndEmptiesTheChannel)
{
    startEngine();
    // The three functions share one signature, so one loop holds them to the same answer.
    for (const auto& call : std::vector<std::function<const wchar_t*()>>{
             qxBackup_GetLocalDrives, qxBackup_RefreshLocalDrives, qxBackup_RescanPluggedDevices}) {
        // Set again in each round, because the call before has just emptied the channel.
        makeErrorPending();
        const std::wstring answer = str(call());
        EXPECT_EQ(qxBackup_IsErrorSet(), 0) << qx::tools::narrow(answer);
        // Position 0 means the answer begins with the declaration. The tag is left open so that
        // attributes may follow its name.
        EXPECT_EQ(answer.find(L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<drives"), 0u)
            << qx::tools::narrow(answer);
        // The root folder's volume is always listed.
        EXPECT_NE(answer.find(L"<drive path=\"/\""), std::wstring::npos) << qx::tools::narrow(answer);
    }
}

// A 2 GiB volume has 2048 MiB; one with less than 1 MiB available has 0
// free (the space available to the user, not the volume's raw free space).
TEST_F(DriveFiles, CapacityAndFreeSpaceAreWholeMebibytesOfTheVolume)
{
    const std::string big = dir() / "big";
    const std::string small = dir() / "small";
    ::mkdir(big.c_str(), 0700);
    ::mkdir(small.c_str(), 0700);
    // The mounts are made inside the child, and the expectation is checked in the parent on the
    // returned text.
    QX_RUN_IN_CHILD(result, kPrivateMounts, [&]() -> std::string {
        mountTmpfs(big, "size=2g");
        mountTmpfs(small, "size=4m");
        // 3.5 MiB of a 4 MiB volume taken: under 1 MiB left.
        writeFile(small + "/filler", std::string(3584 * 1024, 'x'));
        std::string seen;
        // The third folder does not exist. Its capacity is still that of the volume it would lie
        // on, so a host can ask before creating a destination.
        for (const std::string& folder : {big, small, big + "/not/made/yet"}) {
            const std::wstring answer = str(qxBackup_GetDeviceCapacity(W(folder).c_str()));
            seen += attributeOf(answer, "device", "capacity") + "/" + attributeOf(answer, "device", "free") + " ";
        }
        return seen;
    });
    // 2 GiB is 2 * 1024 = 2048 MiB. The small volume has 4 MiB, of which the filler takes 3584
    // KiB; the 512 KiB left at most round down to 0.
    EXPECT_EQ(result.text, "2048/2048 4/0 2048/2048 ");
}

TEST_F(DriveFiles, CapacityOfNoPathIsTheDataPathsAndNeedsAnEngine)
{
    // Without an engine there is no data path to stand in for the null path, so this call has to
    // come before startEngine.
    EXPECT_EQ(errorMessage(str(qxBackup_GetDeviceCapacity(nullptr))),
              L"[qxBackup_GetDeviceCapacity] Can't get Device capacity");
    EXPECT_NE(str(qxBackup_GetLastError(nullptr)).find(L"code=\"0\" criticity=\"ERROR\""), std::wstring::npos);
    qxBackup_ClearLastError();
    startEngine();
    const std::wstring ofData = str(qxBackup_GetDeviceCapacity(nullptr));
    const std::wstring ofFolder = str(qxBackup_GetDeviceCapacity(wdataPath().c_str()));
    // Only the capacities are compared: free space may change between the two calls.
    EXPECT_EQ(attributeOf(ofData, "device", "capacity"), attributeOf(ofFolder, "device", "capacity"));
    EXPECT_NE(attributeOf(ofData, "device", "capacity"), "(none)") << qx::tools::narrow(ofData);
}

TEST_F(DriveFiles, TheUserFoldersAndNamesAreAnswered)
{
    const std::wstring folder = str(qxBackup_GetUserAppDataPath());
    // The slash makes the answer a folder below the test's home, and keeps a sibling whose name
    // merely starts with "home" from matching.
    EXPECT_EQ(folder.find(W(dir() / "home") + L"/"), 0u) << qx::tools::narrow(folder);
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    // The name depends on the machine that runs the test, so only its presence is checked.
    EXPECT_FALSE(str(qxBackup_GetLogonUserName()).empty());
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    makeErrorPending();
    // Unlike the drive list, this function does not answer normally over a pending error: its text
    // then carries the function's name.
    EXPECT_NE(str(qxBackup_GetUserAppDataPath()).find(L" from GetUserAppDataPath"), std::wstring::npos);
}

TEST_F(DriveFiles, TextFilesAreWrittenAndReadAsUtf8)
{
    // None of the three parent folders exists yet; saving has to create them.
    const std::wstring file = W(dir() / "made/on/demand/notes.txt");
    // Covers characters of two, three and four UTF-8 bytes. The last lies beyond the 16-bit range
    // and takes a single wchar_t on Linux.
    const std::wstring text = L"caf\u00e9 \u65e5\u672c \U0001F600\nline two";
    EXPECT_EQ(str(qxBackup_SaveFileUtf8(file.c_str(), text.c_str())), L"");
    // UTF-8 without a byte-order mark.
    EXPECT_EQ(readFile(dir() / "made/on/demand/notes.txt"), qx::tools::narrow(text));
    EXPECT_EQ(str(qxBackup_LoadFileUtf8(file.c_str())), text);

    const std::wstring log = W(dir() / "also/new/log.txt");
    EXPECT_EQ(str(qxBackup_AppendFileUtf8(log.c_str(), L"one\n")), L"");
    EXPECT_EQ(str(qxBackup_AppendFileUtf8(log.c_str(), L"\u00e9two\n")), L"");
    // The accented letter is the two bytes c3 a9. The escape ends at the "t", which is no
    // hexadecimal digit.
    EXPECT_EQ(readFile(dir() / "also/new/log.txt"), "one\n\xc3\xa9two\n");

    // A reader of the old file keeps the old content: the file is replaced,
    // never rewritten in place.
    std::ifstream old(dir() / "made/on/demand/notes.txt");
    EXPECT_EQ(str(qxBackup_SaveFileUtf8(file.c_str(), L"new")), L"");
    // The stream was opened before the save and is read only now, so a rewrite in place would show
    // up here as "new".
    std::string kept((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, qx::tools::narrow(text));
    EXPECT_EQ(str(qxBackup_LoadFileUtf8(file.c_str())), L"new");
}

TEST_F(DriveFiles, AFileThatCannotBeReadAsTextIsTheLoadsError)
{
    // In UTF-8 the byte e9 opens a sequence of three bytes, and nothing follows it, so the file is
    // not valid text.
    writeFile(dir() / "latin1.txt", "caf\xe9");
    const std::wstring cases[] = {W(dir() / "missing.txt"), W(dir() / "latin1.txt")};
    for (const std::wstring& path : cases) {
        // Even over an error that was pending.
        makeErrorPending();
        const std::wstring answer = str(qxBackup_LoadFileUtf8(path.c_str()));
        EXPECT_EQ(errorMessage(answer), L"[qxBackup_LoadFileUtf8] Can't read " + path);
        EXPECT_NE(answer.find(L"code=\"0\" criticity=\"ERROR\""), std::wstring::npos);
        qxBackup_ClearLastError();
    }
    // A null path is reported like an unreadable file, with nothing after the message's last
    // space.
    EXPECT_EQ(errorMessage(str(qxBackup_LoadFileUtf8(nullptr))), L"[qxBackup_LoadFileUtf8] Can't read ");
}

TEST_F(DriveFiles, ExistenceCreationAndDeletion)
{
    const std::string folder = dir() / "a/b";
    EXPECT_EQ(str(qxBackup_FileExists(W(folder).c_str())), L"false");
    EXPECT_EQ(str(qxBackup_CreateFolder(W(folder).c_str())), L"");
    EXPECT_EQ(str(qxBackup_FileExists(W(folder).c_str())), L"true");
    ASSERT_EQ(::symlink("nowhere", (dir() / "dangling").c_str()), 0);
    // The link's target does not exist, so "true" shows that the link itself is looked at and not
    // followed.
    EXPECT_EQ(str(qxBackup_FileExists(W(dir() / "dangling").c_str())), L"true");

    writeFile(folder + "/f.txt", "x");
    // The folder still holds b and its file: deletion takes the whole tree.
    EXPECT_EQ(str(qxBackup_DeleteFileOrFolder(W(dir() / "a").c_str())), L"");
    EXPECT_FALSE(exists(dir() / "a"));
    // Nothing there is not an error.
    EXPECT_EQ(str(qxBackup_DeleteFileOrFolder(W(dir() / "a").c_str())), L"");

    writeFile(dir() / "src.txt", "content");
    EXPECT_EQ(str(qxBackup_CopyFile(W(dir() / "src.txt").c_str(), W(dir() / "deep/copy.txt").c_str())), L"");
    EXPECT_EQ(readFile(dir() / "deep/copy.txt"), "content");
}

// The places a copy or a deletion never touches, however they are spelled;
// what lies below the data path is not one of them.
TEST_F(DriveFiles, CopiesAndDeletionsRefuseTheUsersAndTheEnginesFolders)
{
    startEngine();
    const std::string data = dataPath();
    const std::string application = Application::getInstance().getApplicationPath().empty()
                                        ? std::string()
                                        : qx::tools::narrow(Application::getInstance().getApplicationPath());
    // With an empty application path the table below would test the empty path twice and the
    // application's folder not at all.
    ASSERT_FALSE(application.empty());
    ASSERT_EQ(::symlink(data.c_str(), (dir() / "link-to-data").c_str()), 0);
    writeFile(dir() / "src.txt", "content");
    writeFile(data + "/inside.txt", "mine");

    // Several entries spell the same folder with a trailing slash, a dot, a parent step or a
    // symbolic link, so comparing the text of paths is not enough to refuse them. The test's own
    // folder is refused too, since the home lies in it.
    const std::string refused[] = {"",
                                   "/",
                                   dir() / "home",
                                   dir() / "home/",
                                   data,
                                   data + "/.",
                                   dir() / "home/../data",
                                   dir() / "link-to-data",
                                   application,
                                   dir().path(),
                                   data + "/../data/."};
    for (const std::string& path : refused) {
        const std::wstring wide = W(path);
        const std::wstring source = W(dir() / "src.txt");
        // The call is kept as a function so that it runs in the loop, after the previous case's
        // error has been cleared.
        struct Case {
            const char* name;
            std::function<const wchar_t*()> call;
            std::wstring message;
        };
        // The lambdas hold references to this round's wide and source, so the table must not
        // outlive the round.
        const Case cases[] = {
            {"delete", [&] { return qxBackup_DeleteFileOrFolder(wide.c_str()); },
             L"[qxBackup_DeleteFileOrFolder] Can't remove " + wide},
            {"copy to", [&] { return qxBackup_CopyFile(source.c_str(), wide.c_str()); },
             L"[qxBackup_CopyFile] Can't copy " + source + L" to " + wide},
            {"copy from", [&] { return qxBackup_CopyFile(wide.c_str(), W(dir() / "out").c_str()); },
             L"[qxBackup_CopyFile] Can't copy " + wide + L" to " + W(dir() / "out")},
            {"thread copy to", [&] { return qxBackup_ThreadCopyFile(source.c_str(), wide.c_str()); },
             L"Cant launch qxBackup_ThreadCopyFile"},
            {"thread copy from", [&] { return qxBackup_ThreadCopyFile(wide.c_str(), W(dir() / "out").c_str()); },
             L"Cant launch qxBackup_ThreadCopyFile"},
        };
        for (const Case& c : cases) {
            // The threaded copies are refused in the call's own answer, before anything is
            // launched, so no event has to be awaited.
            EXPECT_EQ(errorMessage(str(c.call())), c.message) << c.name << " " << path;
            qxBackup_ClearLastError();
        }
    }
    // A refusal must also have left the disk alone: 11 paths by 5 calls, and nothing is removed or
    // copied out.
    EXPECT_TRUE(exists(data + "/inside.txt"));
    EXPECT_TRUE(exists(dir() / "home"));
    EXPECT_FALSE(exists(dir() / "out"));
    // Below the data path is fine.
    EXPECT_EQ(str(qxBackup_DeleteFileOrFolder(W(data + "/inside.txt").c_str())), L"");
    EXPECT_FALSE(exists(data + "/inside.txt"));
}

TEST_F(DriveFiles, AThreadedCopyRunsLaterAndReportsItsFailureAsAnEvent)
{
    startEngine();
    writeFile(dir() / "src.txt", "content");
    ::mkdir((dir() / "to").c_str(), 0700);
    const std::wstring source = W(dir() / "src.txt");
    EXPECT_EQ(errorMessage(str(qxBackup_ThreadCopyFile(source.c_str(), source.c_str()))),
              L"Source and destination must be different");
    qxBackup_ClearLastError();

    // The empty answer only says that the copy was accepted; the file appears later, hence the
    // polling.
    EXPECT_EQ(str(qxBackup_ThreadCopyFile(source.c_str(), W(dir() / "to/copy.txt").c_str())), L"");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Leaves as soon as the file is there. After 30 seconds it falls through, and the content
    // check fails instead of the test hanging.
    while (!exists(dir() / "to/copy.txt") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(readFile(dir() / "to/copy.txt"), "content");
    // The probe made to try the folder is gone.
    EXPECT_EQ(listing(dir() / "to"), "copy.txt");

    // A missing source does not stop the launch: the answer is empty, and the failure arrives as
    // an event.
    EXPECT_EQ(str(qxBackup_ThreadCopyFile(W(dir() / "missing.txt").c_str(), W(dir() / "to/other.txt").c_str())),
              L"");
    const std::vector<std::wstring> seen = waitForEvent(L"exception");
    ASSERT_FALSE(seen.empty()) << "no exception event";
    EXPECT_FALSE(exists(dir() / "to/other.txt"));
}

TEST_F(DriveFiles, AThreadedCopyThatCannotBeMadeStartsNothing)
{
    const std::string folder = dir() / "volume";
    ::mkdir(folder.c_str(), 0700);
    // 2 MiB cannot fit the 1 MiB volume mounted below.
    writeFile(dir() / "big.bin", std::string(2 * 1024 * 1024, 'b'));
    writeFile(dir() / "small.bin", "s");
    QX_RUN_IN_CHILD(result, kPrivateMounts, [&]() -> std::string {
        mountTmpfs(folder, "size=1m");
        ::mkdir((folder + "/ro").c_str(), 0700);
        std::string seen = qx::tools::narrow(errorMessage(
                               str(qxBackup_ThreadCopyFile(W(dir() / "big.bin").c_str(), W(folder + "/big.bin").c_str())))) +
                           "|";
        qxBackup_ClearLastError();
        // The folder "ro" has to be made before this, as nothing can be created on the volume
        // afterwards.
        remountReadOnly(folder);
        seen += qx::tools::narrow(errorMessage(
                    str(qxBackup_ThreadCopyFile(W(dir() / "small.bin").c_str(), W(folder + "/ro/s.bin").c_str())))) +
                "|";
        qxBackup_ClearLastError();
        // Gives a copy launched despite the refusal time to leave a file before the folders are
        // listed.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        return seen + listing(folder) + "|" + listing(folder + "/ro");
    });
    // Two refusals, then the volume holding only "ro", then "ro" itself empty.
    EXPECT_EQ(result.text, "Cant launch qxBackup_ThreadCopyFile|Cant launch qxBackup_ThreadCopyFile|ro|");
}

// A copy that has not begun when the engine is torn down is dropped; the
// tear-down waits for nothing else.
TEST_F(DriveFiles, TearDownDropsACopyNotYetBegun)
{
    startEngine();
    writeFile(dir() / "src.txt", "content");
    // The empty answer shows the copy was accepted, so the file's absence below comes from the
    // tear-down and not from a refusal.
    EXPECT_EQ(str(qxBackup_ThreadCopyFile(W(dir() / "src.txt").c_str(), W(dir() / "copy.txt").c_str())), L"");
    EXPECT_EQ(str(qxBackup_TearDown()), L"");
    // The copy's thread has been joined: nothing comes later.
    EXPECT_FALSE(exists(dir() / "copy.txt"));
}

} // namespace
