// Every function of the life cycle, profiles and targets called before the
// engine is set up, before it is started and after it is torn down, with
// null texts and a document nested 100 000 deep: each answers what its
// contract says, and nothing crashes (the sanitizer builds run this too).
// ctest-label: integration

#include "api/ApiFixture.h"

#include "app/Application.h"

#include <qxBackup.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <utility>
#include <string>

using qx::app::Application;
using namespace qxtest;

namespace {

// "E:<message>|<context>..." for an error document, "X:<root>" for another
// document, "T:<text>" for a plain text.
std::wstring describe(const wchar_t* answer)
{
    // A null answer gets a text of its own, since building a std::wstring from a null pointer is
    // undefined; no expected answer has this form, so a null fails its row instead of crashing the
    // test.
    if (answer == nullptr)
        return L"(null)";
    const std::wstring text(answer);
    // Looked for before the "<?xml" case, because an error document may open with that header too
    // and would otherwise be described by its root alone.
    const std::size_t error = text.find(L"<error ");
    if (error != std::wstring::npos) {
        // Attributes of the error element are skipped: only the text between its opening tag's ">"
        // and "</error>" is described.
        const std::size_t begin = text.find(L'>', error) + 1;
        const std::wstring inner = text.substr(begin, text.find(L"</error>") - begin);
        std::wstring parts;
        std::size_t at = 0;
        // The bound is inclusive so that an empty last line still ends the loop normally: a line
        // without a newline runs to the end of the text, and at then becomes size + 1.
        while (at <= inner.size()) {
            std::size_t end = inner.find(L'\n', at);
            if (end == std::wstring::npos)
                end = inner.size();
            std::wstring line = inner.substr(at, end - at);
            // For the first line all blanks go; for later ones at most four. So "    Call qxSetup"
            // followed by a line of five blanks and "from ListProfiles" becomes "Call qxSetup|
            // from ListProfiles".
            const std::size_t first = line.find_first_not_of(L' ');
            // The first line's blanks are the printer's; a context keeps its
            // own leading blank.
            if (first != std::wstring::npos)
                line = parts.empty() ? line.substr(first) : line.substr(first > 4 ? 4 : first);
            // Blank lines add nothing, not even a separator, so the indentation before the closing
            // tag leaves no trailing "|".
            if (!line.empty() && line.find_first_not_of(L' ') != std::wstring::npos)
                parts += (parts.empty() ? L"" : L"|") + line;
            at = end + 1;
        }
        // The ampersand comes last: decoded first, "&amp;lt;" would turn into "&lt;" and then
        // wrongly into "<". Each replacement shortens the text, so the inner loop ends.
        for (const auto& entity : {std::make_pair(L"&apos;", L"'"), std::make_pair(L"&quot;", L"\""),
                                   std::make_pair(L"&lt;", L"<"), std::make_pair(L"&gt;", L">"),
                                   std::make_pair(L"&amp;", L"&")})
            for (std::size_t at; (at = parts.find(entity.first)) != std::wstring::npos;)
                parts.replace(at, std::wcslen(entity.first), entity.second);
        return L"E:" + parts;
    }
    // Shorter texts, the empty one included, simply compare unequal here and fall through to "T:".
    if (text.compare(0, 5, L"<?xml") == 0) {
        const std::size_t root = text.find(L"<", text.find(L"?>"));
        // The root's name ends at the first blank, slash or ">", so a root written "<engine
        // started=..." gives "X:engine".
        return L"X:" + text.substr(root + 1, text.find_first_of(L" />", root + 1) - root - 1);
    }
    return L"T:" + text;
}

std::wstring deepDocument()
{
    // Only opening tags, never closed: 100 000 times 9 characters is 900 000, which the reserved
    // million holds without growing.
    std::wstring nested;
    nested.reserve(1000000);
    for (int i = 0; i < 100000; ++i)
        nested += L"<targets>";
    return nested;
}

// A failure message prints the stage as its number, 0 to 2 in this order.
enum Stage { BeforeSetup, BeforeStart, AfterTearDown };

class EveryStage : public ApiFixture {
  protected:
    // Brings the engine from its untouched state to the given stage. BeforeSetup needs no step,
    // and AfterTearDown goes through a whole start, stop and tear down.
    void enter(Stage stage)
    {
        if (stage == BeforeStart)
            qxBackup_Setup(L"1");
        if (stage == AfterTearDown) {
            startEngine();
            qxBackup_Stop();
            qxBackup_TearDown();
        }
    }
    // A call may make the application object (the functions that reach it
    // by getInstance do): the stage is put back for the next one.
    void restore(Stage stage)
    {
        // The void functions are judged by the last error, so one left by this row would be taken
        // for the next row's answer.
        qxBackup_ClearLastError();
        if (stage != BeforeStart && Application::asInstance())
            Application::dispose();
        // The other direction: a row such as TearDown may leave no application object, and the
        // rows after it would then answer "Call qxSetup" instead of "Call qxStart".
        if (stage == BeforeStart && !Application::asInstance())
            qxBackup_Setup(L"1");
    }
    void runAll(Stage stage);
};

void EveryStage::runAll(Stage stage)
{
    // Must outlive the table, since the rows capture only the raw pointer d.
    const std::wstring deep = deepDocument();
    const wchar_t* d = deep.c_str();
    // The one part of the expected answers that depends on the stage; rows that don't use it must
    // answer alike at all three.
    const std::wstring check = stage == BeforeStart ? L"E:Call qxStart" : L"E:Call qxSetup";
    // Gives a function without a result the same shape as the others by returning the last error
    // after the call. The callable is captured by value because the wrapper outlives the
    // parameter.
    const auto voidCall = [](std::function<void()> f) {
        return [f]() -> const wchar_t* {
            f();
            return qxBackup_GetLastError(nullptr);
        };
    };
    const struct {
        const char* name;
        std::function<const wchar_t*()> call;
        std::wstring answer;
    } cases[] = {
        {"Setup", [] { return qxBackup_Setup(nullptr); }, L"T:"},
        {"Start", [] { return qxBackup_Start(nullptr, nullptr, nullptr, nullptr); },
         L"E:[qxBackup_Start] Can't start application:"},
        {"Stop", [] { return qxBackup_Stop(); }, L"T:"},
        {"TearDown", [] { return qxBackup_TearDown(); }, L"T:"},
        {"SetPath", [] { return qxBackup_SetPath(nullptr); }, L"E:Can't set new datapath"},
        {"GetEngineStatus", [] { return qxBackup_GetEngineStatus(); }, L"X:engine"},
        {"IsBackupRunning", [] { return qxBackup_IsBackupRunning(); }, check},
        {"EngineCapabilities", [] { return qxBackup_EngineCapabilities(); }, L"X:capabilities"},
        {"IsLaunchedFromDriveRoot", [] { return qxBackup_IsLaunchedFromDriveRoot(); }, L"T:false"},
        {"GetEvents", [] { return qxBackup_GetEvents(250); }, L"X:events"},
        {"SetEventCallBack", [] { return qxBackup_SetEventCallBack(nullptr, nullptr); }, L"T:"},
        {"ListProfiles", [] { return qxBackup_ListProfiles(); }, check + L"| from ListProfiles"},
        {"ListProfilesExt", [] { return qxBackup_ListProfilesExt(nullptr, false); }, check},
        {"ReadProfile", [] { return qxBackup_ReadProfile(nullptr); }, L"E:Profile doesn't exist (or bad xml)"},
        {"CreateProfile", [] { return qxBackup_CreateProfile(nullptr, nullptr, nullptr); },
         check + L"| from CreateProfile"},
        {"UpdateCurrentProfile", [] { return qxBackup_UpdateCurrentProfile(nullptr); },
         L"E:UpdateCurrentProfile Bad config"},
        {"UpdateCurrentProfile deep", [d] { return qxBackup_UpdateCurrentProfile(d); },
         L"E:UpdateCurrentProfile Bad config"},
        {"UpdateUnloadedProfile", [] { return qxBackup_UpdateUnloadedProfile(nullptr, nullptr); },
         L"E:[qxBackup_UpdateUnloadedProfile] Error"},
        {"UpdateUnloadedProfile deep", [d] { return qxBackup_UpdateUnloadedProfile(L"p", d); },
         L"E:[qxBackup_UpdateUnloadedProfile] Error"},
        {"SetCurrentProfile", [] { return qxBackup_SetCurrentProfile(nullptr, nullptr); }, L"E:Bad profile name"},
        {"DeleteProfile", [] { return qxBackup_DeleteProfile(nullptr); }, L"E:Can't delete profile"},
        {"ChangeCurrentProfilePassword", [] { return qxBackup_ChangeCurrentProfilePassword(nullptr, nullptr); },
         L"E:Failed to change the password of current profile"},
        {"SetDefaultProfile", [] { return qxBackup_SetDefaultProfile(nullptr); }, L"T:"},
        {"SetDefaultProfile named", [] { return qxBackup_SetDefaultProfile(L"p"); },
         L"E:Profile doesn't exist (or bad xml)"},
        {"IsConfigFound", [] { return qxBackup_IsConfigFound(L"/nonexistent/folder"); }, L"T:false"},
        {"IncludeTargetUri", [] { return qxBackup_IncludeTargetUri(nullptr, nullptr); }, L"E:Bad targets"},
        {"ExcludeTargetUri deep", [d] { return qxBackup_ExcludeTargetUri(d, L"/a"); }, L"E:Bad targets"},
        {"IsUriIncluded", [] { return qxBackup_IsUriIncluded(nullptr, nullptr); }, check + L"| from IsUriIncluded"},
        {"HasChildrenUriIncluded", [d] { return qxBackup_HasChildrenUriIncluded(d, nullptr); },
         check + L"| from HasChildrenUriIncluded"},
        {"GetUriInclusionState", [d] { return qxBackup_GetUriInclusionState(d, d); }, check},
        {"OptionsAddTarget", voidCall([] { qxBackup_OptionsAddTarget(nullptr, nullptr, nullptr, true); }),
         L"E:qxBackup_OptionsAddTarget raised an exception"},
        {"OptionsClearTargets", voidCall([] { qxBackup_OptionsClearTargets(nullptr, nullptr); }),
         L"E:qxBackup_OptionsClearTargets raised an exception"},
        {"OptionsIsTargetIncluded", voidCall([] { qxBackup_OptionsIsTargetIncluded(L"FILE", L"LOCAL", nullptr); }),
         L"E:qxBackup_OptionsIsTargetIncluded raised an exception"},
    };
    for (const auto& c : cases) {
        // The answer is copied into a string by describe before restore clears the last error.
        // EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(describe(c.call()), c.answer) << c.name << " at stage " << stage;
        restore(stage);
    }
}

} // namespace

TEST_F(EveryStage, BeforeSetup)
{
    runAll(BeforeSetup);
}

TEST_F(EveryStage, BeforeStart)
{
    enter(BeforeStart);
    runAll(BeforeStart);
}

TEST_F(EveryStage, AfterTearDown)
{
    enter(AfterTearDown);
    runAll(AfterTearDown);
}
