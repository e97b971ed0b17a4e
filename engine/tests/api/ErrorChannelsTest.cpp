// The two last-error channels as the exported functions use them: refusals
// and their contexts, the bound on a refused poller's document, the engine
// check's three messages, the independence of the channels, and the
// library's list of dynamic symbols against the header.
// ctest-label: integration

#include "api/ApiFixture.h"

#include "actions/ActionQueue.h"
#include "actions/IAction.h"
#include "api/ErrorChannel.h"
#include "api/Export.h"
#include "app/Application.h"

#include <qxBackup.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using qx::app::Application;
using namespace qxtest;

namespace {

// Expected documents are compared as whole strings, so the newline that ends this declaration
// counts as much as the text does.
const std::wstring kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

// Builds the expected text in one of two layouts. Without contexts the message sits directly
// between the tags. With contexts the message and each context get a line of their own, indented
// by four spaces; as the contexts used here begin with a space, " from GetEvents" ends up behind
// five. Nothing is escaped, so a caller must pass a message that is already valid XML.
std::wstring errorDocument(const std::wstring& message, const std::vector<std::wstring>& contexts = {},
                           const std::wstring& code = L"1", const std::wstring& criticity = L"FATAL")
{
    std::wstring text = kDeclaration + L"<error code=\"" + code + L"\" criticity=\"" + criticity + L"\">";
    if (contexts.empty())
        return text + message + L"</error>\n";
    text += L"\n    " + message + L"\n";
    for (const std::wstring& context : contexts)
        text += L"    " + context + L"\n";
    return text + L"</error>\n";
}

// Holds the main worker of the application until released (bounded).
class HeldWorker {
  public:
    // Queues an action that blocks whichever thread runs it until the promise is fulfilled, so
    // actions queued later on the same worker wait behind it. The action owns its own shared
    // future, so it stays valid if it outlives this object.
    HeldWorker()
    {
        struct Hold : qx::actions::IAction {
            std::shared_future<void> open;
            // The 60 second limit lets the worker go on even if the promise is not fulfilled in
            // time.
            void execute() override { open.wait_for(std::chrono::seconds(60)); }
        };
        auto hold = std::make_shared<Hold>();
        hold->open = m_open.get_future().share();
        Application::getInstance().getActionQueue()->push(hold);
    }
    ~HeldWorker() { release(); }
    void release()
    {
        // A second set_value on one promise throws, and the destructor calls release() again after
        // an explicit call, so the flag makes repeated calls harmless.
        if (!m_released)
            m_open.set_value();
        m_released = true;
    }

  private:
    std::promise<void> m_open;
    bool m_released = false;
};

// The tests on this fixture count on starting with no pending error, and some also on there being
// no Application object yet.
class ErrorChannels : public ApiFixture {};

} // namespace

TEST_F(ErrorChannels, GetLastErrorWithoutAPendingErrorStoresNothing)
{
    EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), L"");
    // A context is only added to an error that is already pending. The IsErrorSet check that
    // follows shows that this call did not create one out of the context alone.
    EXPECT_EQ(str(qxBackup_GetLastError(L" from GetEvents")), L"");
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    EXPECT_EQ(str(qxBackup_ClearLastError()), L"");
    EXPECT_EQ(str(qxAPP_ClearLastError()), L"");
    EXPECT_EQ(str(qxAPP_GetLastError()), L"");
}

// Every refusing function of the life cycle, profiles and targets: while an
// error is pending it adds its context, answers the document and does
// nothing (not even make the application object).
TEST_F(ErrorChannels, ARefusalAddsItsContextAndDoesNothing)
{
    const wchar_t* targets = L"<targets/>";
    // The contexts are exact expected strings and do not always match the function name: including
    // and excluding a target share one context, and the log-off context has a lower-case
    // "current".
    const struct {
        const wchar_t* context;
        std::function<const wchar_t*()> call;
    } cases[] = {
        {L" from SetPath", [&] { return qxBackup_SetPath(L"/tmp"); }},
        {L" from GetEngineStatus", [] { return qxBackup_GetEngineStatus(); }},
        {L" from IsBackupRunning", [] { return qxBackup_IsBackupRunning(); }},
        {L" from EngineCapabilities", [] { return qxBackup_EngineCapabilities(); }},
        {L" from GetEvents", [] { return qxBackup_GetEvents(250); }},
        {L" from SetEventCallBack", [] { return qxBackup_SetEventCallBack(nullptr, nullptr); }},
        {L" from ListProfiles", [] { return qxBackup_ListProfiles(); }},
        {L" from ListProfilesExt", [] { return qxBackup_ListProfilesExt(L"", true); }},
        {L" from ReadProfile", [] { return qxBackup_ReadProfile(L"p"); }},
        {L" from CreateProfile", [] { return qxBackup_CreateProfile(L"p", L"", nullptr); }},
        {L" from UpdateCurrentProfile", [] { return qxBackup_UpdateCurrentProfile(L"<profile/>"); }},
        {L" from UpdateUnloadedProfile", [] { return qxBackup_UpdateUnloadedProfile(L"p", L"<profile/>"); }},
        {L" from SetCurrentProfile", [] { return qxBackup_SetCurrentProfile(L"p", L""); }},
        {L" from DeleteProfile", [] { return qxBackup_DeleteProfile(L"p"); }},
        {L" from LogOffcurrentProfile", [] { return qxBackup_LogOffCurrentProfile(); }},
        {L" from ChangeCurrentProfilePassword", [] { return qxBackup_ChangeCurrentProfilePassword(L"x", L""); }},
        {L" from SetDefaultProfile", [] { return qxBackup_SetDefaultProfile(L"p"); }},
        {L" from IncludeOrExcludeTargetUri", [&] { return qxBackup_IncludeTargetUri(targets, L"/a"); }},
        {L" from IncludeOrExcludeTargetUri", [&] { return qxBackup_ExcludeTargetUri(targets, L"/a"); }},
        {L" from IsUriIncluded", [&] { return qxBackup_IsUriIncluded(targets, L"/a"); }},
        {L" from HasChildrenUriIncluded", [&] { return qxBackup_HasChildrenUriIncluded(targets, L"/a"); }},
        {L" from GetUriInclusionState", [&] { return qxBackup_GetUriInclusionState(targets, L"<uris/>"); }},
    };
    for (const auto& c : cases) {
        // The error is stored directly rather than provoked through an exported call, so the
        // Application check below can only be affected by the function under test.
        qx::api::setLastError(L"1", L"FATAL", L"earlier failure");
        EXPECT_EQ(str(c.call()), errorDocument(L"earlier failure", {c.context})) << c.context;
        // Reading with a null context adds nothing, which shows that the answer just returned is
        // also what stays pending.
        EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), errorDocument(L"earlier failure", {c.context}));
        EXPECT_FALSE(Application::asInstance()) << c.context;
        qxBackup_ClearLastError();
    }
}

TEST_F(ErrorChannels, TwoRefusalsKeepBothContextsInOrder)
{
    qx::api::setLastError(L"1", L"FATAL", L"Cant get Events");
    qxBackup_GetEvents(250);
    const std::wstring answer = str(qxBackup_ReadProfile(L"p"));
    EXPECT_EQ(answer, errorDocument(L"Cant get Events", {L" from GetEvents", L" from ReadProfile"}));
    // Reading with a context changes the document too: the new context goes last, after those of
    // the two refusals.
    EXPECT_EQ(str(qxBackup_GetLastError(L" from Elsewhere")),
              errorDocument(L"Cant get Events", {L" from GetEvents", L" from ReadProfile", L" from Elsewhere"}));
}

TEST_F(ErrorChannels, ARefusedPollerNeverGrowsThePendingDocument)
{
    qx::api::setLastError(L"1", L"FATAL", L"earlier failure");
    // The first refusal adds its one context. The 10000 repeats must leave the text identical, so
    // a context equal to the last one is not added again.
    const std::wstring once = str(qxBackup_GetEvents(250));
    for (int i = 0; i < 10000; ++i)
        qxBackup_GetEvents(250);
    EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), once);

    // Two pollers taking turns: at most 16 contexts in all.
    for (int i = 0; i < 10000; ++i) {
        // Alternating defeats the check for a repeated last context, so only the limit stops the
        // growth. One GetEvents context is already there, and the next 15 calls bring the total to
        // 16. Expecting 16 rather than 2 also means that a context which appeared earlier, but not
        // last, is still added.
        qxBackup_GetEngineStatus();
        qxBackup_GetEvents(250);
    }
    const std::wstring pending = str(qxBackup_GetLastError(nullptr));
    std::size_t contexts = 0;
    for (std::size_t at = pending.find(L" from "); at != std::wstring::npos; at = pending.find(L" from ", at + 1))
        ++contexts;
    EXPECT_EQ(contexts, 16u);
    // With eight contexts of each poller the document comes to 489 characters, well under this
    // bound.
    EXPECT_LT(pending.size(), 1000u);
}

TEST_F(ErrorChannels, TheEngineCheckSaysWhatIsMissing)
{
    // Before set-up: nothing is made by the check.
    EXPECT_EQ(str(qxBackup_ListProfiles()), errorDocument(L"Call qxSetup", {L" from ListProfiles"}));
    EXPECT_FALSE(Application::asInstance());
    // A failed engine check leaves its error pending. Without this clear the next call would be
    // refused with the old error instead of making its own check.
    qxBackup_ClearLastError();
    // Unlike ListProfiles above, this function reports the failed check without a context,
    // although it does add one when refused over a pending error. ListProfilesExt below behaves
    // the same way.
    EXPECT_EQ(str(qxBackup_IsBackupRunning()), errorDocument(L"Call qxSetup"));
    qxBackup_ClearLastError();

    qxBackup_Setup(L"1");
    EXPECT_EQ(str(qxBackup_CreateProfile(L"p", L"", nullptr)),
              errorDocument(L"Call qxStart", {L" from CreateProfile"}));
    qxBackup_ClearLastError();

    {
        // The migration waits behind the held worker: started, not usable.
        HeldWorker held;
        // The worker has to be held before this call, or the engine could become usable before the
        // checks below run. The answer is a plain sentence, not an error document, and leaves no
        // error that would refuse the next call.
        EXPECT_EQ(str(qxBackup_Start(wdataPath().c_str(), L"", L"PID", L"1.0")),
                  L"Please wait 'engine_started' event");
        EXPECT_EQ(str(qxBackup_ListProfilesExt(L"", true)), errorDocument(L"Wait engine_started event"));
        qxBackup_ClearLastError();
        EXPECT_EQ(str(qxBackup_IsUriIncluded(L"<targets/>", L"/a")),
                  errorDocument(L"Wait engine_started event", {L" from IsUriIncluded"}));
        qxBackup_ClearLastError();
    }
    // Leaving the block above released the worker, so start-up can now finish. The wait has to
    // come after that block, since the event cannot arrive while the worker is held.
    ASSERT_FALSE(waitForEvent(L"engine_started").empty());
    EXPECT_EQ(str(qxBackup_ListProfiles()), L"<profiles/>");
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
}

TEST_F(ErrorChannels, EachChannelKeepsToItsFamily)
{
    qx::api::setLastError(L"1", L"FATAL", L"backup failure");
    EXPECT_EQ(qxAPP_IsErrorSet(), 0);
    // A pending backup error does not refuse a qxAPP call: the translation is still answered
    // normally.
    EXPECT_EQ(str(qxAPP_Translate(L"QT_BACKUP_BCKP_G_KB")), L"KB");
    EXPECT_EQ(str(qxAPP_GetLastError()), L"");
    EXPECT_EQ(qxBackup_IsErrorSet(), 1);
    // Needed before the second half, where GetEngineStatus would otherwise be refused because of
    // this error rather than tested against the qxAPP one.
    qxBackup_ClearLastError();

    qxAPP_Translate(nullptr);
    EXPECT_EQ(qxAPP_IsErrorSet(), 1);
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    EXPECT_NE(str(qxBackup_GetEngineStatus()).find(L"<status setup=\"false\" started=\"false\" />"),
              std::wstring::npos);
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    EXPECT_EQ(qxAPP_IsErrorSet(), 1);
}

// The same error stored again (as each call stores its provisional error)
// gives the document a first store gives, whatever was pending between.
TEST(ErrorChannel, StoringAnErrorAgainGivesItsFreshDocument)
{
    qx::api::ErrorChannel channel;
    channel.set(L"1", L"FATAL", L"Cant get Events");
    const std::wstring first = channel.text();
    EXPECT_EQ(first, errorDocument(L"Cant get Events"));
    channel.appendContext(L" from GetEvents");
    // Storing replaces the whole document, so the context appended just before must be gone even
    // though code, criticity and message are unchanged.
    channel.set(L"1", L"FATAL", L"Cant get Events");
    EXPECT_EQ(channel.text(), first);
    channel.clear();
    EXPECT_FALSE(channel.isSet());
    channel.set(L"1", L"FATAL", L"Cant get Events");
    EXPECT_EQ(channel.text(), first);
    // Each entry differs from the usual error in exactly one field, so an implementation that
    // reuses a document after comparing only some fields would return a stale one.
    for (const auto& other : std::vector<std::vector<std::wstring>>{
             {L"2", L"FATAL", L"Cant get Events"}, {L"1", L"WARNING", L"Cant get Events"}, {L"1", L"FATAL", L"x & y"}}) {
        channel.set(other[0], other[1], other[2]);
        // The channel escapes the message while errorDocument does not, so the expected text for
        // "x & y" is given with the ampersand already escaped.
        EXPECT_EQ(channel.text(), errorDocument(other[2] == L"x & y" ? L"x &amp; y" : other[2], {}, other[0], other[1]));
        channel.set(L"1", L"FATAL", L"Cant get Events");
        EXPECT_EQ(channel.text(), first);
    }
}

// What `nm -D --defined-only` lists of the library: exactly the header's
// functions (those built so far), nothing of C++ or of a static library.
TEST(LibrarySymbols, OnlyTheHeadersFunctionsAreExported)
{
    std::set<std::string> declared;
    {
        std::ifstream header(QX_ENGINE_HEADER);
        // Captures the word directly before the first parenthesis of a line that starts with
        // QX_EXPORT: "QX_EXPORT void f(int)" gives f. The name must stand on the same line as the
        // macro to be found.
        const std::regex declaration("^QX_EXPORT\\b[^(]*?\\b(\\w+)\\s*\\(");
        for (std::string line; std::getline(header, line);) {
            std::smatch match;
            if (std::regex_search(line, match, declaration))
                declared.insert(match[1]);
        }
    }
    // Guards against an unreadable header or a pattern that no longer matches, which would
    // otherwise show up as a long list of undeclared symbols.
    ASSERT_GT(declared.size(), 100u);

    std::string listing;
    {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe; the child has no use for
        // the read end, which is closed next.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>("nm"), const_cast<char*>("-D"), const_cast<char*>("--defined-only"),
                        const_cast<char*>(QX_ENGINE_LIBRARY), nullptr};
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, "nm", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // posix_spawnp returns an error number directly, and zero means success.
        ASSERT_EQ(spawned, 0);
        char buffer[4096];
        // Read to the end before waiting for the child, because nm would block on a full pipe. End
        // of file is only reached because the parent has closed its own copy of the write end.
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            listing.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A failed nm may have printed nothing or only part of the list, which would let the
        // comparison below pass without proof.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> defined;
    std::string undeclared;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // A symbol line holds address, kind and name; a line with fewer than three fields is
        // skipped.
        if (!(fields >> address >> kind >> name))
            continue;
        defined.insert(name);
        // Names are gathered into one string so that a failure shows them all at once. The check
        // runs in one direction only: a declared function that the library lacks is not reported
        // here.
        if (!declared.count(name))
            undeclared += name + " ";
    }
    EXPECT_EQ(undeclared, "");
    // What this part of the interface offers is there.
    for (const char* name : {"qxBackup_GetLastError", "qxBackup_Setup", "qxBackup_GetEvents",
                             "qxBackup_ListProfilesExt", "qxBackup_OptionsIsTargetIncluded", "qxAPP_Translate",
                             "isLegalUTF8Sequence", "LIAERemove"})
        EXPECT_TRUE(defined.count(name)) << name;
}
