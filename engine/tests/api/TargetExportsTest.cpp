// The target and inclusion functions: the caller's targets document
// rewritten and answered, the URI list answered in one call, and the three
// functions over the current profile's rules.

#include "api/ApiFixture.h"

#include "api/Export.h"

#include <qxBackup.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace qxtest;

namespace {

// Begins the answers of qxBackup_IsUriIncluded, qxBackup_HasChildrenUriIncluded and
// qxBackup_GetUriInclusionState. The include and exclude functions instead keep the caller's own
// declaration, or go without one if the caller's document had none.
const std::wstring kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

class Targets : public ApiFixture {};

} // namespace

TEST_F(Targets, IncludeAndExcludeRewriteTheDocumentInOneSharedBuffer)
{
    const wchar_t* included = qxBackup_IncludeTargetUri(L"<?xml version=\"1.0\" ?><targets/>", L"/home/u/Docs");
    // The copy must be taken before the next call: it is that call's input, and the call writes
    // its answer over the buffer behind the returned pointer.
    const std::wstring first = str(included);
    EXPECT_EQ(first, L"<?xml version=\"1.0\" ?>\n<targets>\n    <target>/home/u/Docs</target>\n</targets>\n");
    // The exclusion of the only target leaves nothing included, so the
    // collection keeps no target; the answer takes the shared buffer.
    const wchar_t* excluded = qxBackup_ExcludeTargetUri(first.c_str(), L"/home/u/Docs");
    EXPECT_EQ(str(excluded), L"<?xml version=\"1.0\" ?>\n<targets />\n");
    EXPECT_EQ(included, excluded);
    // The older pointer now reads the second answer, so a caller that needs an answer for longer
    // has to copy it first.
    EXPECT_EQ(str(included), L"<?xml version=\"1.0\" ?>\n<targets />\n");

    // Including a folder takes back the exclusion of its subfolder.
    const std::wstring nested = str(qxBackup_ExcludeTargetUri(
        L"<targets><target>/home/u</target></targets>", L"/home/u/Private"));
    // Here the excluded folder lies below a target that stays, so the exclusion has to be written
    // as an entry of its own rather than by dropping a target.
    EXPECT_NE(nested.find(L"<target include=\"false\">/home/u/Private</target>"), std::wstring::npos);
    // /home/u is a target already; including it again adds no second entry and only removes the
    // excluded one below it.
    EXPECT_EQ(str(qxBackup_IncludeTargetUri(nested.c_str(), L"/home/u")),
              L"<targets>\n    <target>/home/u</target>\n</targets>\n");
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
}

TEST_F(Targets, IsUriIncludedAndHasChildrenAnswerAsTargets)
{
    startEngine();
    const wchar_t* targets =
        L"<targets><target>/home/u</target><target include=\"false\">/home/u/Private</target></targets>";
    // The nearest rule at or above the URI decides: /home/u covers Docs/a.txt, the exclusion of
    // /home/u/Private covers Private/b, and /srv, which no rule covers, counts as excluded.
    EXPECT_EQ(str(qxBackup_IsUriIncluded(targets, L"/home/u/Docs/a.txt")),
              kDeclaration + L"<target>/home/u/Docs/a.txt</target>\n");
    EXPECT_EQ(str(qxBackup_IsUriIncluded(targets, L"/home/u/Private/b")),
              kDeclaration + L"<target include=\"false\">/home/u/Private/b</target>\n");
    EXPECT_EQ(str(qxBackup_IsUriIncluded(targets, L"/srv")), kDeclaration + L"<target include=\"false\">/srv</target>\n");
    // Only rules below the URI count. /home has the target /home/u below it; /home/u has only the
    // excluded Private below it, so it answers false although it is itself included.
    EXPECT_EQ(str(qxBackup_HasChildrenUriIncluded(targets, L"/home")), kDeclaration + L"<children>/home</children>\n");
    EXPECT_EQ(str(qxBackup_HasChildrenUriIncluded(targets, L"/home/u")),
              kDeclaration + L"<children include=\"false\">/home/u</children>\n");
}

TEST_F(Targets, GetUriInclusionStateAnswersEveryUriBeforeAnotherElement)
{
    startEngine();
    const wchar_t* targets =
        L"<targets><target>/home/u</target><target include=\"false\">/home/u/Private</target></targets>";
    // The list is read up to <other/>, so /x gets no answer. The empty URI is answered like /home,
    // with both rules below it, while /home/u/Private has no rule below it and gets false for both
    // children flags.
    EXPECT_EQ(str(qxBackup_GetUriInclusionState(
                  targets, L"<uris><uri>/home</uri><uri>/home/u/Private</uri><uri/><other/><uri>/x</uri></uris>")),
              kDeclaration + L"<uris>\n"
                             L"    <uri included=\"false\" hasChildrenIncluded=\"true\" hasChildrenExcluded=\"true\">"
                             L"/home</uri>\n"
                             L"    <uri included=\"false\" hasChildrenIncluded=\"false\" hasChildrenExcluded=\"false\">"
                             L"/home/u/Private</uri>\n"
                             L"    <uri included=\"false\" hasChildrenIncluded=\"true\" hasChildrenExcluded=\"true\">"
                             L"</uri>\n</uris>\n");
    // An empty list is no failure: the answer is an empty root.
    EXPECT_EQ(str(qxBackup_GetUriInclusionState(targets, L"<uris/>")), kDeclaration + L"<uris />\n");
}

// A document without the expected root (or none at all, or one nested far
// too deep) is the function's own failure.
TEST_F(Targets, ADocumentWithoutItsRootFails)
{
    startEngine();
    // The first element has the name a targets document needs, so this case is not refused for its
    // root's name but for its 100000 unclosed levels.
    std::wstring nested;
    for (int i = 0; i < 100000; ++i)
        nested += L"<targets>";
    for (const std::wstring& bad : {std::wstring(L"<target>/a</target>"), std::wstring(L"not xml"), nested}) {
        EXPECT_EQ(errorMessage(str(qxBackup_IncludeTargetUri(bad.c_str(), L"/a"))), L"Bad targets");
        // Four of the calls expect the same message, so the error is cleared after each one; a
        // leftover could otherwise pass for the next call's own failure.
        qxBackup_ClearLastError();
        EXPECT_EQ(errorMessage(str(qxBackup_ExcludeTargetUri(bad.c_str(), L"/a"))), L"Bad targets");
        qxBackup_ClearLastError();
        EXPECT_EQ(errorMessage(str(qxBackup_IsUriIncluded(bad.c_str(), L"/a"))), L"Bad targets");
        qxBackup_ClearLastError();
        EXPECT_EQ(errorMessage(str(qxBackup_HasChildrenUriIncluded(bad.c_str(), L"/a"))), L"Bad targets");
        qxBackup_ClearLastError();
        EXPECT_EQ(errorMessage(str(qxBackup_GetUriInclusionState(bad.c_str(), L"<uris/>"))),
                  L"[qxBackup_GetUriInclusionState] Invalid targets");
        qxBackup_ClearLastError();
        // The targets are valid here, so the message has to name the second argument.
        EXPECT_EQ(errorMessage(str(qxBackup_GetUriInclusionState(L"<targets/>", bad.c_str()))),
                  L"[qxBackup_GetUriInclusionState] Invalid uris");
        qxBackup_ClearLastError();
    }
}

TEST_F(Targets, TheOptionsFunctionsChangeTheCurrentRulesAndNeverEmptyTheChannel)
{
    startEngine();
    EXPECT_EQ(qxBackup_OptionsIsTargetIncluded(L"MAILER", L"ONLINE", L"/home/u"), 0);
    qxBackup_OptionsAddTarget(L"MAILER", L"ONLINE", L"/home/u", true);
    EXPECT_EQ(qxBackup_OptionsIsTargetIncluded(L"MAILER", L"ONLINE", L"/home/u/mail"), 1);
    // Rules belong to the pair of names they were added under; another pair does not see them.
    EXPECT_EQ(qxBackup_OptionsIsTargetIncluded(L"FILE", L"LOCAL", L"/home/u/mail"), 0);
    qxBackup_OptionsAddTarget(L"MAILER", L"ONLINE", L"/home/u/mail", false);
    EXPECT_EQ(qxBackup_OptionsIsTargetIncluded(L"MAILER", L"ONLINE", L"/home/u/mail"), 0);

    // They work while an error is pending and leave it as it is.
    qx::api::setLastError(L"1", L"FATAL", L"earlier failure");
    const std::wstring pending = qxBackup_GetLastError(nullptr);
    qxBackup_OptionsClearTargets(L"MAILER", L"ONLINE");
    // This URI was included until the clearing, so 0 shows that the rules went although an error
    // was pending.
    EXPECT_EQ(qxBackup_OptionsIsTargetIncluded(L"MAILER", L"ONLINE", L"/home/u"), 0);
    EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), pending);
    qxBackup_ClearLastError();

    // A failure is told only through the channel.
    const struct {
        const wchar_t* message;
        // Each call passes null for one argument to provoke the failure.
        std::function<void()> call;
    } failures[] = {
        {L"qxBackup_OptionsAddTarget raised an exception",
         [] { qxBackup_OptionsAddTarget(nullptr, L"LOCAL", L"/a", true); }},
        {L"qxBackup_OptionsClearTargets raised an exception", [] { qxBackup_OptionsClearTargets(L"FILE", nullptr); }},
        {L"qxBackup_OptionsIsTargetIncluded raised an exception",
         [] { EXPECT_EQ(qxBackup_OptionsIsTargetIncluded(L"FILE", L"LOCAL", nullptr), 0); }},
    };
    for (const auto& f : failures) {
        f.call();
        EXPECT_EQ(errorMessage(qxBackup_GetLastError(nullptr)), f.message);
        qxBackup_ClearLastError();
    }
}
