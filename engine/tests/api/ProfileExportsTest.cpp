// The profile functions on a started engine with real profile files: the
// lists, the creation words, the name rule, the updates that keep the keys,
// the default profile, the password change, the configuration search, and
// what reaches the trace.
// ctest-label: integration

#include "api/ApiFixture.h"

#include "api/Export.h"
#include "app/Application.h"
#include "app/Profile.h"
#include "app/ProfileInfo.h"
#include "support/TraceCapture.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using qx::app::Application;
using namespace qxtest;

namespace {

// The tests drive the engine through its exported functions and compare what comes back with two
// other views: the engine's last error and the profile's qxOptions.xml on disk. Most begin with
// startEngine(), build profiles with create(), and call open() when a current profile is needed.
// The free helpers below turn documents and files into short strings, so one comparison covers
// several attributes at once.
class Profiles : public ApiFixture {
  protected:
    // Only builds the path and does not check that the file exists. The tests use it to read a
    // profile's file, and also to overwrite it behind the engine's back.
    std::string profileFile(const std::string& name) const
    {
        return dataPath() + "/My Backup/" + name + "/qxOptions.xml";
    }
    // A failed ASSERT leaves this helper only, not the test that called it, so later failures in a
    // test may only follow from this one.
    void create(const wchar_t* name, const wchar_t* password = L"")
    {
        ASSERT_EQ(str(qxBackup_CreateProfile(name, password, nullptr)), L"SUCCESS") << name;
    }
    void open(const wchar_t* name, const wchar_t* password = L"")
    {
        // An empty answer means the request was accepted. The load is reported separately by the
        // profile_loaded event, so both are needed before a test may rely on the current profile.
        ASSERT_EQ(str(qxBackup_SetCurrentProfile(name, password)), L"");
        ASSERT_FALSE(waitForEvent(L"profile_loaded").empty()) << "not loaded";
    }
};

// name -> "isDefault doCrypt recovery" of each listed profile, in order.
std::vector<std::wstring> listed(const wchar_t* document)
{
    // A row is the four attributes joined by single spaces, so an empty recovery leaves a trailing
    // space: "alpha false true ". A damaged profile adds its own leading space, which gives two in
    // a row: "gamma false false  damaged=settings". The expected rows in the tests depend on these
    // spaces.
    std::vector<std::wstring> rows;
    TiXmlDocument parsed;
    parsed.Parse(qx::tools::narrow(str(document)).c_str());
    const TiXmlElement* root = parsed.RootElement();
    // EXPECT lets the function go on after an unreadable document, which is why the loop below
    // tests root again; the result is then an empty list.
    EXPECT_TRUE(root && root->ValueStr() == "profiles") << qx::tools::narrow(str(document));
    // name, isDefault, doCrypt and recovery must be present on each profile element, since their
    // values go straight into strings. Only damaged may be absent.
    for (const TiXmlElement* p = root ? root->FirstChildElement("profile") : nullptr; p;
         p = p->NextSiblingElement("profile"))
        rows.push_back(qx::tools::widen(std::string(p->Attribute("name")) + " " + p->Attribute("isDefault") + " " +
                                        p->Attribute("doCrypt") + " " + p->Attribute("recovery") +
                                        (p->Attribute("damaged") ? std::string(" damaged=") + p->Attribute("damaged")
                                                                 : std::string())));
    return rows;
}

// The attributes of profileinfo and its encryption that hold the keys.
std::string keysOf(const std::string& file)
{
    // Reads the file itself rather than asking the engine, so a comparison of two results shows
    // what was really saved.
    TiXmlDocument document;
    document.Parse(readFile(file).c_str());
    const TiXmlElement* info = document.RootElement() ? document.RootElement()->FirstChildElement("profileinfo")
                                                      : nullptr;
    // Each level is tested before the next is read, so a file without these elements gives "-" for
    // every key instead of a crash.
    const TiXmlElement* encryption = info ? info->FirstChildElement("encryption") : nullptr;
    std::string keys;
    for (const char* name : {"uid"})
        keys += std::string(name) + "=" + (info && info->Attribute(name) ? info->Attribute(name) : "-") + " ";
    // An absent attribute is written as "-" and an empty one as nothing, so "control=- " and
    // "control= " differ. A key that was blanked and a key that was dropped therefore both show up
    // against the original string.
    for (const char* name : {"doCrypt", "control", "controlTest", "salt", "iterations"})
        keys += std::string(name) + "=" +
                (encryption && encryption->Attribute(name) ? encryption->Attribute(name) : "-") + " ";
    return keys;
}

// The profile document with every occurrence of `from` replaced.
std::wstring edited(const wchar_t* document, const std::wstring& from, const std::wstring& to)
{
    // Every occurrence changes, wherever the text stands in the document, so `from` should be
    // specific enough, such as a whole key value or an attribute with its quotes.
    return boost::algorithm::replace_all_copy(str(document), from, to);
}

// The value of an attribute in a printed document ("" when absent).
std::wstring attributeIn(const std::wstring& document, const std::wstring& name)
{
    // The leading space and the =" after the name make the match exact: looking for control does
    // not stop at controlTest. The first match in the document wins, whichever element it belongs
    // to.
    const std::size_t at = document.find(L" " + name + L"=\"");
    if (at == std::wstring::npos)
        return std::wstring();
    // The 3 counts the space, the equals sign and the opening quote. For ` name="p"` found at 0,
    // begin is 0 + 4 + 3 = 7, the position of p.
    const std::size_t begin = at + name.size() + 3;
    // The value is returned as printed, with XML entities left undecoded.
    return document.substr(begin, document.find(L'"', begin) - begin);
}

} // namespace

TEST_F(Profiles, ListsAreEmptyWithoutProfiles)
{
    startEngine();
    // The two list functions print an empty list differently: this one without a declaration or
    // line breaks, the next one with both.
    EXPECT_EQ(str(qxBackup_ListProfiles()), L"<profiles/>");
    EXPECT_EQ(str(qxBackup_ListProfilesExt(L"", true)),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<profiles />\n");
}

// A profile whose file is damaged is listed all the same, marked, on every
// host's list (its host cannot be read), and choosing it says why with the
// file's path.
TEST_F(Profiles, ListProfilesExtSortsFiltersByHostAndMarksADamagedFile)
{
    startEngine();
    create(L"beta");
    create(L"alpha", L"secret");
    create(L"gamma");
    create(L"delta");
    // The host filter works on what the profile file records, so this first makes sure that the
    // document carries a systemDiskId at all.
    ASSERT_EQ(str(qxBackup_ReadProfile(L"beta")).find(L"systemDiskId") != std::wstring::npos, true);
    // beta belongs to another computer; gamma's file is damaged.
    const std::string beta = readFile(profileFile("beta"));
    // The host text is taken from the same function the engine code offers, then replaced
    // throughout beta's file. Were it not found there, beta would stay on this computer and the
    // next list would show it.
    const std::string host = qx::tools::narrow(qx::tools::FileSystemTools::getSystemDiskId());
    writeFile(profileFile("beta"), boost::algorithm::replace_all_copy(beta, host, "someone@elsewhere"));
    writeFile(profileFile("gamma"), "<profile><profileinfo");

    // Creation order was beta, alpha, gamma, delta, so this also proves the sorting. An empty host
    // with false means this computer: beta is left out, gamma stays in.
    EXPECT_EQ(listed(qxBackup_ListProfilesExt(L"", false)),
              (std::vector<std::wstring>{L"alpha false true ", L"delta false false ",
                                         L"gamma false false  damaged=settings"}));
    // A damaged file is reported by the mark in its row only; listing it must not leave an error
    // behind.
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    // With true the host no longer filters, and beta comes back between alpha and delta.
    EXPECT_EQ(listed(qxBackup_ListProfilesExt(L"", true)),
              (std::vector<std::wstring>{L"alpha false true ", L"beta false false ", L"delta false false ",
                                         L"gamma false false  damaged=settings"}));
    // Part of a host is enough to match: "someone@else" finds "someone@elsewhere".
    EXPECT_EQ(listed(qxBackup_ListProfilesExt(L"someone@else", false)),
              (std::vector<std::wstring>{L"beta false false ", L"gamma false false  damaged=settings"}));
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    // The plain list is as it was: the names of the folders with a file.
    EXPECT_EQ(str(qxBackup_ListProfiles()).find(L"<name>gamma</name>") != std::wstring::npos, true);

    EXPECT_EQ(error(qxBackup_SetCurrentProfile(L"gamma", L"")),
              "79 ERROR The profile's settings file is damaged|Path1: " + profileFile("gamma"));
    qxBackup_ClearLastError();
}

TEST_F(Profiles, ListingTheProfilesOfANullHostIsAnError)
{
    startEngine();
    create(L"p");
    // Null is not treated like the empty string, which stands for this computer. The profile
    // created above ensures that the error does not come from having nothing to list.
    EXPECT_EQ(errorMessage(str(qxBackup_ListProfilesExt(nullptr, false))), L"Can't list profiles");
    EXPECT_EQ(qxBackup_IsErrorSet(), 1);
}

// Half a document is never taken for a whole one: every function that takes
// an XML document answers its own error for one that is not well-formed,
// and applies nothing of what TinyXML could read of it.
TEST_F(Profiles, EveryDocumentArgumentMustBeWellFormed)
{
    startEngine();
    create(L"p");
    open(L"p");
    const std::wstring profile = str(qxBackup_ReadProfile(L"p"));
    // The halves cut below only test truncation if the starting document is a real profile and not
    // an error answer.
    ASSERT_NE(profile.find(L"<profile"), std::wstring::npos);
    const std::string before = readFile(profileFile("p"));
    // This folder is never created here. Its absence at the end shows that the restore case did
    // not start writing.
    const std::wstring destination = W(dir() / "restored");
    // These two documents are complete. Each GetUriInclusionState case pairs one of them with a
    // broken one, so the message must name the argument that is really at fault.
    const wchar_t* const targets = L"<targets><target include=\"true\">/home</target></targets>";
    const wchar_t* const uris = L"<uris><uri>/home</uri></uris>";
    // The cut falls in the middle of the text, so the beginning is still readable XML, unlike the
    // plainly broken `<profile><<<`.
    const std::wstring halfProfile = profile.substr(0, profile.size() / 2);
    const std::wstring halfTargets = L"<targets><target include=\"true\">/home</target></targ";
    // The calls are stored as functions so that each runs inside the loop, next to its own checks,
    // and not while the table is being built.
    const struct {
        const char* label;
        std::function<const wchar_t*()> call;
        std::wstring message;
    } cases[] = {
        {"UpdateCurrentProfile", [] { return qxBackup_UpdateCurrentProfile(L"<profile><<<"); },
         L"UpdateCurrentProfile Bad config"},
        {"UpdateCurrentProfile, half", [&] { return qxBackup_UpdateCurrentProfile(halfProfile.c_str()); },
         L"UpdateCurrentProfile Bad config"},
        {"UpdateUnloadedProfile", [] { return qxBackup_UpdateUnloadedProfile(L"p", L"<profile><<<"); },
         L"[qxBackup_UpdateUnloadedProfile] Error"},
        {"UpdateUnloadedProfile, half",
         [&] { return qxBackup_UpdateUnloadedProfile(L"p", halfProfile.c_str()); },
         L"[qxBackup_UpdateUnloadedProfile] Error"},
        {"IncludeTargetUri", [&] { return qxBackup_IncludeTargetUri(halfTargets.c_str(), L"/home/x"); },
         L"Bad targets"},
        {"ExcludeTargetUri", [&] { return qxBackup_ExcludeTargetUri(halfTargets.c_str(), L"/home/x"); },
         L"Bad targets"},
        {"IsUriIncluded", [&] { return qxBackup_IsUriIncluded(halfTargets.c_str(), L"/home"); }, L"Bad targets"},
        {"HasChildrenUriIncluded", [&] { return qxBackup_HasChildrenUriIncluded(halfTargets.c_str(), L"/"); },
         L"Bad targets"},
        {"GetUriInclusionState, targets", [&] { return qxBackup_GetUriInclusionState(halfTargets.c_str(), uris); },
         L"[qxBackup_GetUriInclusionState] Invalid targets"},
        {"GetUriInclusionState, uris",
         [&] { return qxBackup_GetUriInclusionState(targets, L"<uris><uri>/home</uri></ur"); },
         L"[qxBackup_GetUriInclusionState] Invalid uris"},
        {"ReadItems", [] { return qxBackup_ReadItems(L"<children><id>SPFS:/</id></chil", 0); },
         L"[qxBackup_ReadItems] Invalid Xml: <children><id>SPFS:/</id></chil"},
        {"MoveItems", [] { return qxBackup_MoveItems(L"<items><id>SPFS:/A/</id></ite", L"SPFS:/B/"); },
         L"Cant Move Item"},
        {"CopyItems", [] { return qxBackup_CopyItems(L"<items><id>SPFS:/A/</id></ite", L"SPFS:/B/"); },
         L"Cant copy Item"},
        {"StartRestoreFromIdList",
         [&] { return qxBackup_StartRestoreFromIdList(halfTargets.c_str(), L"SPFS", destination.c_str(), false); },
         L"Cant launch qxBackup_StartRestoreFromIdList"},
        {"StartSizeEstimator",
         [] {
             return qxBackup_StartSizeEstimator(
                 L"<syncRules><syncRule type=\"FILE\" location=\"LOCAL\"><targets /></syncRule></syncRu", false);
         },
         L"Invalid SyncRule"},
        {"SecureDroppedItems",
         [] { return qxBackup_SecureDroppedItems(L"SPFS:/", L"<dropped_uris><uri>/tmp/x</uri></dropped_u"); },
         L"qxBackup_SecureDroppedItems bad xml"},
        {"uploadDroppedItems",
         [] { return qxBackup_uploadDroppedItems(L"/online", L"<dropped_uris><uri>/tmp/x</uri></dropped_u"); },
         L"qxBackup_SecureDroppedItems bad xml"},
    };
    for (const auto& c : cases) {
        // The order matters: the answer is checked first, then the error flag and the file, and
        // the error is cleared last. Without the clearing, the next case could find the flag
        // already set by this one.
        EXPECT_EQ(errorMessage(str(c.call())), c.message) << c.label;
        EXPECT_EQ(qxBackup_IsErrorSet(), 1) << c.label;
        EXPECT_EQ(readFile(profileFile("p")), before) << c.label << ": the profile file changed";
        qxBackup_ClearLastError();
    }
    // The profile still lists as before, neither damaged nor changed, after all the refused
    // documents.
    EXPECT_EQ(listed(qxBackup_ListProfilesExt(L"", false)), std::vector<std::wstring>{L"p false false "});
    struct stat st;
    EXPECT_NE(::stat((dir() / "restored").c_str(), &st), 0) << "nothing was restored";
}

TEST_F(Profiles, CreationAnswersOneOfItsWordsAndNothingElse)
{
    startEngine();
    // The rows depend on their order: the second "p" is EXISTING only because the first one
    // succeeded.
    const struct {
        const wchar_t* name;
        const wchar_t* password;
        const wchar_t* answer;
    } cases[] = {
        {L"p", L"", L"SUCCESS"},      {L"p", L"", L"EXISTING"},     {L"a/b", L"", L"FAILED"},
        {L"..", L"", L"FAILED"},      {L".", L"", L"FAILED"},       {L"a\\b", L"", L"FAILED"},
        {L"", L"", L"FAILED"},        {nullptr, L"", L"FAILED"},    {L"q", nullptr, L"FAILED"},
        {L"a:b", L"", L"FAILED"},     {L"v", L"pw", L"SUCCESS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(qxBackup_CreateProfile(c.name, c.password, nullptr)), c.answer) << str(c.name);
        // A refusal is told by the returned word alone; even FAILED leaves no last error.
        EXPECT_EQ(qxBackup_IsErrorSet(), 0) << str(c.name);
    }
    // 0xD800 is half of a surrogate pair and not a character by itself, so the name has no valid
    // UTF-8 form.
    const wchar_t surrogate[] = {L'x', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(str(qxBackup_CreateProfile(surrogate, L"", nullptr)), L"FAILED");
    // Unicode ends at 0x10FFFF, so 0x110000 is the first value past it. Such a value fits because
    // wchar_t has 32 bits on Linux.
    const wchar_t beyond[] = {L'x', static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(str(qxBackup_CreateProfile(beyond, L"", nullptr)), L"FAILED");
    // The null password was refused before a profile "q" could appear in the list.
    EXPECT_EQ(str(qxBackup_ListProfiles()).find(L"<name>q</name>"), std::wstring::npos);
}

// A name with a separator, or "." or "..", is refused with the function's
// own answer before anything is touched.
TEST_F(Profiles, EveryFunctionTakingANameRefusesAPathLikeOne)
{
    startEngine();
    create(L"p");
    // A valid document of p, so that the update case below can only be refused because of the
    // name.
    const std::wstring document = str(qxBackup_ReadProfile(L"p"));
    const struct {
        const wchar_t* message;
        std::function<const wchar_t*(const wchar_t*)> call;
    } cases[] = {
        {L"Profile doesn't exist (or bad xml)", [](const wchar_t* n) { return qxBackup_ReadProfile(n); }},
        {L"[qxBackup_UpdateUnloadedProfile] Error",
         [&](const wchar_t* n) { return qxBackup_UpdateUnloadedProfile(n, document.c_str()); }},
        {L"Bad profile name", [](const wchar_t* n) { return qxBackup_SetCurrentProfile(n, L""); }},
        {L"Can't delete profile", [](const wchar_t* n) { return qxBackup_DeleteProfile(n); }},
        {L"Profile doesn't exist (or bad xml)", [](const wchar_t* n) { return qxBackup_SetDefaultProfile(n); }},
    };
    for (const auto& c : cases) {
        // As paths, some of these would lead to real places: "p/.." is the folder that holds the
        // profiles, and "../p" lies beside it. The refusal must come from the name, not from a
        // missing file.
        for (const wchar_t* name : {L"..", L".", L"../p", L"p/..", L"a\\p", L"/p"}) {
            EXPECT_EQ(errorMessage(str(c.call(name))), c.message) << str(name);
            qxBackup_ClearLastError();
        }
    }
    // The table includes DeleteProfile, so p's file must have survived all the calls.
    EXPECT_TRUE(exists(profileFile("p")));
    // The connection watch started with the engine reports on its own time.
    std::vector<std::wstring> late = eventTypes(qxBackup_GetEvents(250));
    // Only this event type is removed; any other event would mean that a refused call had started
    // something.
    late.erase(std::remove(late.begin(), late.end(), L"internet_connection_status"), late.end());
    // late.front() is evaluated only when the check fails, and then the list is not empty.
    EXPECT_TRUE(late.empty()) << qx::tools::narrow(late.front());
}

TEST_F(Profiles, ReadProfileTakesTheCurrentOneForANullOrEmptyName)
{
    startEngine();
    create(L"p");
    open(L"p");
    EXPECT_EQ(attributeIn(str(qxBackup_ReadProfile(nullptr)), L"name"), L"p");
    EXPECT_EQ(attributeIn(str(qxBackup_ReadProfile(L"")), L"name"), L"p");
    // The file on disk carries a version, changed below, but the document handed out must not show
    // it at the start of its root element.
    EXPECT_EQ(str(qxBackup_ReadProfile(L"p")).find(L"<profile version"), std::wstring::npos);

    // A newer file: an error, and the engine asks for an update.
    const std::string file = readFile(profileFile("p"));
    // The closing quote in the search text matters: version="1" does not match the version="1.0"
    // of an XML declaration.
    writeFile(profileFile("p"), boost::algorithm::replace_first_copy(file, "version=\"1\"", "version=\"7\""));
    EXPECT_EQ(errorMessage(str(qxBackup_ReadProfile(L"p"))), L"Profile doesn't exist (or bad xml)");
    qxBackup_ClearLastError();
    // The returned error is the same as for an absent profile, so this event is what tells a newer
    // file apart.
    EXPECT_FALSE(waitForEvent(L"engine_need_update").empty());
}

// A document replaces a profile's configuration, never its keys nor another
// profile's file.
TEST_F(Profiles, UpdateUnloadedProfileKeepsTheKeysAndTheName)
{
    startEngine();
    create(L"vault", L"secret");
    create(L"plain");
    // Both key strings are taken before any update and serve as the reference for the rest of the
    // test.
    const std::string vaultKeys = keysOf(profileFile("vault"));
    const std::string plainKeys = keysOf(profileFile("plain"));
    const std::wstring vault = str(qxBackup_ReadProfile(L"vault"));
    // An empty control value would leave the forging step below with nothing to search for, and
    // the test would prove little.
    ASSERT_NE(attributeIn(vault, L"control"), L"");

    // Keys erased or swapped, and a new hint: the hint is taken, the keys not.
    std::wstring forged = edited(vault.c_str(), attributeIn(vault, L"control"), L"00");
    forged = edited(forged.c_str(), attributeIn(vault, L"uid"), L"0123456789abcdef0123456789abcdef");
    // Turning doCrypt off is the most harmful of these edits: if it were taken, the file would
    // claim to have no password while its data still needs one.
    forged = edited(forged.c_str(), L"doCrypt=\"true\"", L"doCrypt=\"false\"");
    forged = edited(forged.c_str(), L"recovery=\"\"", L"recovery=\"new hint\"");
    // The forged document is accepted, not refused; the engine puts the profile's own keys in
    // place of the forged ones.
    EXPECT_EQ(str(qxBackup_UpdateUnloadedProfile(L"vault", forged.c_str())), L"");
    EXPECT_EQ(keysOf(profileFile("vault")), vaultKeys);
    // The new hint shows that the document was applied, so the unchanged keys are not just the
    // result of an ignored update.
    EXPECT_EQ(attributeIn(str(qxBackup_ReadProfile(L"vault")), L"recovery"), L"new hint");

    // A plain profile does not take keys from a document.
    const std::wstring keyed = edited(qxBackup_ReadProfile(L"plain"), L"doCrypt=\"false\" control=\"\"",
                                      L"doCrypt=\"true\" control=\"" + attributeIn(vault, L"control") + L"\"");
    EXPECT_EQ(str(qxBackup_UpdateUnloadedProfile(L"plain", keyed.c_str())), L"");
    // The rule holds in the other direction too: doCrypt stays false and control stays empty.
    EXPECT_EQ(keysOf(profileFile("plain")), plainKeys);

    // Another profile's document is refused and nothing is written.
    const std::string before = readFile(profileFile("plain"));
    // The document names vault while the call names plain, and that mismatch is what gets it
    // refused.
    EXPECT_EQ(errorMessage(str(qxBackup_UpdateUnloadedProfile(L"plain", vault.c_str()))),
              L"[qxBackup_UpdateUnloadedProfile] Error");
    qxBackup_ClearLastError();
    // The whole file is compared here, not just the keys, because a refused update must write
    // nothing.
    EXPECT_EQ(readFile(profileFile("plain")), before);
    EXPECT_EQ(keysOf(profileFile("vault")), vaultKeys);
}

TEST_F(Profiles, UpdateCurrentProfileKeepsTheKeysAndRefusesAnotherName)
{
    startEngine();
    create(L"vault", L"secret");
    create(L"other");
    open(L"vault", L"secret");
    const std::string keys = keysOf(profileFile("vault"));
    const std::wstring current = str(qxBackup_ReadProfile(nullptr));
    // Only the value goes, leaving control="" in the document, as a host that blanks the key would
    // send it.
    const std::wstring erased = edited(current.c_str(), attributeIn(current, L"control"), L"");
    EXPECT_EQ(str(qxBackup_UpdateCurrentProfile(erased.c_str())), L"");
    // The same keys on disk are what lets the last step open the profile again with its old
    // password.
    EXPECT_EQ(keysOf(profileFile("vault")), keys);
    const std::wstring other = str(qxBackup_ReadProfile(L"other"));
    EXPECT_EQ(errorMessage(str(qxBackup_UpdateCurrentProfile(other.c_str()))), L"UpdateCurrentProfile Bad config");
    qxBackup_ClearLastError();
    // The keys still open the profile.
    open(L"vault", L"secret");
}

TEST_F(Profiles, SetDefaultProfileLeavesExactlyOneDefaultAndTheOpenProfileFollows)
{
    startEngine();
    create(L"a");
    create(L"b");
    create(L"c");
    // With a open, its default flag exists twice, in memory and in its file, and the test follows
    // both.
    open(L"a");
    EXPECT_EQ(str(qxBackup_SetDefaultProfile(L"a")), L"");
    EXPECT_TRUE(Application::getInstance().getProfile().getProfileInfo()->isDefault());
    EXPECT_EQ(str(qxBackup_SetDefaultProfile(L"b")), L"");
    EXPECT_EQ(listed(qxBackup_ListProfilesExt(L"", false)),
              (std::vector<std::wstring>{L"a false false ", L"b true false ", L"c false false "}));
    // Making b the default changed the open profile in memory as well, not only the files.
    EXPECT_FALSE(Application::getInstance().getProfile().getProfileInfo()->isDefault());
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);

    // An empty or null name is accepted and changes nothing. The cast gives both list entries the
    // same type, without which the loop would not compile.
    for (const wchar_t* name : {L"", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(str(qxBackup_SetDefaultProfile(name)), L"");
    EXPECT_EQ(listed(qxBackup_ListProfilesExt(L"", false))[1], L"b true false ");

    // The open profile's next save keeps the flag.
    EXPECT_EQ(str(qxBackup_SetDefaultProfile(L"a")), L"");
    // This writes the open profile from memory. A stale flag there would overwrite the one just
    // set in the file, and a would no longer be the default.
    Application::getInstance().updateCurrentProfile(Application::getInstance().getProfile());
    EXPECT_EQ(listed(qxBackup_ListProfilesExt(L"", false)),
              (std::vector<std::wstring>{L"a true false ", L"b false false ", L"c false false "}));
}

TEST_F(Profiles, ChangingThePasswordNeedsAPasswordProfileAndANewPassword)
{
    startEngine();
    const std::wstring failed = L"Failed to change the password of current profile";
    // No profile has been opened yet, which is the first of three refusals that share one message.
    // The next two are a current profile without a password and an empty new password.
    EXPECT_EQ(errorMessage(str(qxBackup_ChangeCurrentProfilePassword(L"new", L""))), failed);
    EXPECT_NE(str(qxBackup_GetLastError(nullptr)).find(L"code=\"0\" criticity=\"ERROR\""), std::wstring::npos);
    qxBackup_ClearLastError();
    create(L"plain");
    open(L"plain");
    EXPECT_EQ(errorMessage(str(qxBackup_ChangeCurrentProfilePassword(L"new", L""))), failed);
    qxBackup_ClearLastError();
    create(L"vault", L"old");
    open(L"vault", L"old");
    EXPECT_EQ(errorMessage(str(qxBackup_ChangeCurrentProfilePassword(L"", L""))), failed);
    qxBackup_ClearLastError();
    // The only accepted case: a current profile with a password, and a new password that is not
    // empty.
    EXPECT_EQ(str(qxBackup_ChangeCurrentProfilePassword(L"new", L"hint")), L"");
    // Opening with the new password proves that the change took effect, beyond the empty answer
    // above.
    open(L"vault", L"new");
}

TEST_F(Profiles, TheTraceNeverShowsKeysOrPasswords)
{
    // The capture is created before the engine starts, so that it also covers what is traced
    // during the start.
    qx::test::TraceCapture trace;
    startEngine();
    create(L"vault", L"the password");
    open(L"vault", L"the password");
    const std::wstring current = str(qxBackup_ReadProfile(nullptr));
    const std::string control = qx::tools::narrow(attributeIn(current, L"control"));
    const std::string controlTest = qx::tools::narrow(attributeIn(current, L"controlTest"));
    ASSERT_FALSE(control.empty());
    // This passes the whole document, keys included, as an argument, which gives the trace a real
    // chance to show them.
    EXPECT_EQ(str(qxBackup_UpdateCurrentProfile(current.c_str())), L"");
    qxBackup_ChangeCurrentProfilePassword(L"another password", L"");

    std::string all;
    for (std::size_t slot = 0; slot < 8; ++slot)
        for (const std::string& cell : trace.cells(slot))
            all += cell + "\n";
    // The traced argument name and the redacted marker must both be present. They show that the
    // document did reach the trace, so the absences checked next mean something.
    EXPECT_NE(all.find("inConfig"), std::string::npos);
    EXPECT_NE(all.find("control=\"&lt;redacted&gt;\""), std::string::npos);
    // The first 24 characters are enough to find, so a key that was traced in shortened form is
    // caught too.
    EXPECT_EQ(all.find(control.substr(0, 24)), std::string::npos);
    // Had controlTest been empty, find would return 0 and this check would fail, so it cannot pass
    // without a value.
    EXPECT_EQ(all.find(controlTest.substr(0, 24)), std::string::npos);
    EXPECT_EQ(all.find("the password"), std::string::npos);
    EXPECT_EQ(all.find("another password"), std::string::npos);
}

TEST_F(Profiles, IsConfigFoundAnswersTrueFalseOrEmpty)
{
    const std::string none = dir() / "none";
    const std::string empty = dir() / "empty";
    const std::string one = dir() / "one";
    const std::string older = dir() / "older";
    // mkdir makes one level at a time, so each parent comes before its children. The folder
    // "empty" gets a profile folder without a settings file.
    for (const std::string& folder :
         {none, empty, empty + "/My Backup", empty + "/My Backup/p", one, one + "/My Backup",
          one + "/My Backup/p", older, older + "/My Backup", older + "/.qxData"})
        ::mkdir(folder.c_str(), 0755);
    writeFile(one + "/My Backup/p/qxOptions.xml", "<profile/>");
    writeFile(older + "/.qxData/qxOptions.xml", "<options/>");
    // "none" has no My Backup folder and answers false; "empty" has one without any settings file
    // and answers the empty string. "older" answers true through .qxData/qxOptions.xml alone, as
    // its My Backup folder is empty.
    const struct {
        std::string folder;
        const wchar_t* answer;
    } cases[] = {{none, L"false"}, {empty, L""}, {one, L"true"}, {older, L"true"}};
    for (const auto& c : cases) {
        // An error is set on purpose before each call, so the zero checked afterwards shows that
        // the function clears it, even when it answers false or empty.
        qx::api::setLastError(L"1", L"FATAL", L"earlier failure");
        EXPECT_EQ(str(qxBackup_IsConfigFound(W(c.folder).c_str())), c.answer) << c.folder;
        EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    }
}
