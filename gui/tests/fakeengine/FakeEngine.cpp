/*
 * Answers the engine's exported functions from scripts and canned texts, keeping just enough state
 * to imitate its error channels and events. A call comes in through the detail helpers, which turn
 * its arguments into text for run; run records it, applies the export's policy to the pending
 * error, then asks the script set for it or the default one. Pushed events wait in a queue for
 * qxBackup_GetEvents, while fired ones go straight to the registered callback on another thread.
 * Returned texts point into the one shared State, so they last only until the buffer or channel
 * behind them changes.
 */
#include "FakeEngineDetail.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qx {
namespace fake {

namespace {

// How a function treats an error pending on its channel.
enum class Policy {
    Refuses,         // answers the pending error and does nothing
    ClearsOnSuccess, // works; its own error replaces the pending one, success empties it
    EmptiesFirst,    // empties the channel, then works
    NeverEmpties,    // works; stores an error only when it fails
    Untouched,       // works and never touches the channel
    ErrorFunction    // reads or clears the channel itself
};

// One row per export: run picks the error channel and the order of its steps from it, so a wrong
// policy here changes how every call of that function treats a pending error.
struct ExportInfo {
    const char* name;
    Channel channel;
    Policy policy;
};

const Channel B = Channel::Backup;
const Channel A = Channel::Application;

// Every export of the three families, in the order of qxBackup.h.
const ExportInfo kExports[] = {
    {"qxBackup_GetLastError", B, Policy::ErrorFunction},
    {"qxBackup_IsErrorSet", B, Policy::ErrorFunction},
    {"qxBackup_ClearLastError", B, Policy::ErrorFunction},
    {"qxAPP_GetLastError", A, Policy::ErrorFunction},
    {"qxAPP_IsErrorSet", A, Policy::ErrorFunction},
    {"qxAPP_ClearLastError", A, Policy::ErrorFunction},

    {"qxBackup_Setup", B, Policy::ClearsOnSuccess},
    {"qxBackup_Start", B, Policy::EmptiesFirst},
    {"qxBackup_Stop", B, Policy::ClearsOnSuccess},
    {"qxBackup_TearDown", B, Policy::ClearsOnSuccess},
    {"qxBackup_SetPath", B, Policy::Refuses},
    {"qxBackup_GetEngineStatus", B, Policy::Refuses},
    {"qxBackup_IsBackupRunning", B, Policy::Refuses},
    {"qxBackup_IsLiveBackupSupported", B, Policy::ClearsOnSuccess},
    {"qxBackup_EngineCapabilities", B, Policy::Refuses},
    {"qxBackup_IsLaunchedFromDriveRoot", B, Policy::Untouched},
    {"qxBackup_GetEvents", B, Policy::Refuses},
    {"qxBackup_SetEventCallBack", B, Policy::Refuses},

    {"qxBackup_ListProfiles", B, Policy::Refuses},
    {"qxBackup_ListProfilesExt", B, Policy::Refuses},
    {"qxBackup_ReadProfile", B, Policy::Refuses},
    {"qxBackup_CreateProfile", B, Policy::Refuses},
    {"qxBackup_UpdateCurrentProfile", B, Policy::Refuses},
    {"qxBackup_UpdateUnloadedProfile", B, Policy::Refuses},
    {"qxBackup_SetCurrentProfile", B, Policy::Refuses},
    {"qxBackup_DeleteProfile", B, Policy::Refuses},
    {"qxBackup_LogOffCurrentProfile", B, Policy::Refuses},
    {"qxBackup_ChangeCurrentProfilePassword", B, Policy::Refuses},
    {"qxBackup_SetDefaultProfile", B, Policy::Refuses},
    {"qxBackup_IsConfigFound", B, Policy::ClearsOnSuccess},

    {"qxBackup_IncludeTargetUri", B, Policy::Refuses},
    {"qxBackup_ExcludeTargetUri", B, Policy::Refuses},
    {"qxBackup_IsUriIncluded", B, Policy::Refuses},
    {"qxBackup_HasChildrenUriIncluded", B, Policy::Refuses},
    {"qxBackup_GetUriInclusionState", B, Policy::Refuses},
    {"qxBackup_OptionsAddTarget", B, Policy::NeverEmpties},
    {"qxBackup_OptionsClearTargets", B, Policy::NeverEmpties},
    {"qxBackup_OptionsIsTargetIncluded", B, Policy::NeverEmpties},

    {"qxBackup_GetHostFileSystemDaoRoot", B, Policy::ClearsOnSuccess},
    {"qxBackup_GetDeviceFileSystemDaoRoot", B, Policy::ClearsOnSuccess},
    {"qxBackup_GetLocalHostFileSystemDaoRoot", B, Policy::ClearsOnSuccess},
    {"qxBackup_GetOnlineFileSystemDaoRoot", B, Policy::ClearsOnSuccess},
    {"qxBackup_OnlineGetLocalHostFileSystemDaoRoot", B, Policy::ClearsOnSuccess},
    {"qxBackup_GetChildren", B, Policy::Refuses},
    {"qxBackup_ReadChildren", B, Policy::Refuses},
    {"qxBackup_ReadItems", B, Policy::Refuses},
    {"qxBackup_RenameItem", B, Policy::Refuses},
    {"qxBackup_MoveItems", B, Policy::Refuses},
    {"qxBackup_CopyItems", B, Policy::Refuses},
    {"qxBackup_DeleteItem", B, Policy::Refuses},
    {"qxBackup_GetDeviceUriFromItem", B, Policy::Refuses},
    {"qxBackup_RefreshLocalDao", B, Policy::Refuses},
    {"qxBackup_GetParentPath", B, Policy::ClearsOnSuccess},

    {"qxBackup_StartSync", B, Policy::Refuses},
    {"qxBackup_StopSync", B, Policy::Refuses},
    {"qxBackup_StartRestore", B, Policy::Refuses},
    {"qxBackup_StartRestoreFromIdList", B, Policy::Refuses},
    {"qxBackup_StopRestore", B, Policy::Refuses},
    {"qxBackup_StartSizeEstimator", B, Policy::Refuses},
    {"qxBackup_StopSizeEstimator", B, Policy::Refuses},
    {"qxBackup_SecureDroppedItems", B, Policy::Refuses},
    {"qxBackup_SecureStopDroppedItems", B, Policy::Refuses},
    {"qxBackup_uploadDroppedItems", B, Policy::Refuses},
    {"qxBackup_stopUploadDroppedItems", B, Policy::Refuses},

    {"qxBackupDesktop_Setup", B, Policy::ClearsOnSuccess},
    {"qxBackupDesktop_ListProfiles", B, Policy::Refuses},
    {"qxBackupDesktop_SetDefaultProfile", B, Policy::Refuses},
    {"qxBackupDesktop_MoveCurrentProfile", B, Policy::Refuses},
    {"qxBackupDesktop_ScanDevices", B, Policy::Refuses},

    {"qxBackup_OnlineSetProvider", B, Policy::Refuses},
    {"qxBackup_OnlineGetAccountSpace", B, Policy::Refuses},
    {"qxBackup_OnlineCreateAccount", B, Policy::Refuses},
    {"qxBackup_OnlineSetCredential", B, Policy::Refuses},
    {"qxBackup_OnlineSetInfo", B, Policy::Refuses},
    {"qxBackup_OnlineGetLoginLink", B, Policy::Refuses},
    {"qxBackup_OnlineGetMyAccountLink", B, Policy::Refuses},
    {"qxBackup_OnlineGetSearchLink", B, Policy::Refuses},
    {"qxBackup_OnlineGetPurchaseLink", B, Policy::Refuses},
    {"qxBackup_OnlineGetSLACountryList", B, Policy::Refuses},
    {"qxBackup_SendHttpRequest", B, Policy::Refuses},

    {"qxBackup_GetLocalDrives", B, Policy::ClearsOnSuccess},
    {"qxBackup_RefreshLocalDrives", B, Policy::ClearsOnSuccess},
    {"qxBackup_RescanPluggedDevices", B, Policy::ClearsOnSuccess},
    {"qxBackup_GetDeviceCapacity", B, Policy::Refuses},
    {"qxBackup_GetUserAppDataPath", B, Policy::Refuses},
    {"qxBackup_GetLogonUserName", B, Policy::Refuses},
    {"qxBackup_GetComputerName", B, Policy::Refuses},
    {"qxBackup_LoadFileUtf8", B, Policy::ClearsOnSuccess},
    {"qxBackup_SaveFileUtf8", B, Policy::Refuses},
    {"qxBackup_AppendFileUtf8", B, Policy::Refuses},
    {"qxBackup_FileExists", B, Policy::ClearsOnSuccess},
    {"qxBackup_CopyFile", B, Policy::Refuses},
    {"qxBackup_ThreadCopyFile", B, Policy::Refuses},
    {"qxBackup_DeleteFileOrFolder", B, Policy::Refuses},
    {"qxBackup_CreateFolder", B, Policy::Refuses},

    {"qxAPP_Setup", A, Policy::ClearsOnSuccess},
    {"qxAPP_Start", A, Policy::Refuses},
    {"qxAPP_TearDown", A, Policy::ClearsOnSuccess},
    {"qxAPP_SetEventCallBack", A, Policy::Refuses},
    {"qxAPP_SetMetaTag", A, Policy::Refuses},
    {"qxAPP_Translate", A, Policy::ClearsOnSuccess},
    {"qxAPP_SetLanguage", A, Policy::Refuses},
    {"qxAPP_GetAppInfo", A, Policy::Refuses},
    {"qxAPP_GetProxySetting", A, Policy::Refuses},
    {"qxAPP_SetProxySetting", A, Policy::Refuses},
    {"qxAPP_KeepTraceOff", A, Policy::Untouched},

    {"qxAPP_CheckForUpdate", A, Policy::Refuses},
    {"qxAPP_StartUpdateDownload", A, Policy::Refuses},
    {"qxAPP_StopDownload", A, Policy::Refuses},
    {"qxAPP_LaunchUpdate", A, Policy::Refuses},
    {"qxAPP_XstallSoftware", A, Policy::Refuses},
    {"qxAPP_IsManagerInstalled", A, Policy::Refuses},
    {"qxAPP_IsProcessRunning", A, Policy::Refuses},
    {"qxAPP_CreateDesktopLoginItem", A, Policy::Untouched},
    {"qxAPP_RemoveDesktopLoginItem", A, Policy::Untouched},
    {"qxAPP_StartButtonListener", A, Policy::Refuses},
    {"qxAPP_ScanDevices", A, Policy::Refuses},
};

// Linear search over the table by exact name. Both run and setAnswer go through it, so a function
// missing from kExports can be neither called nor scripted.
const ExportInfo& infoOf(const std::string& name)
{
    for (const ExportInfo& info : kExports) {
        if (name == info.name)
            return info;
    }
    // Thrown rather than answered, so that a misspelt name in a test stops it at once instead of
    // scripting a function nobody calls.
    throw std::invalid_argument("not an exported function of the engine: " + name);
}

// Copies byte by byte without decoding, so only ASCII text keeps its meaning.
std::wstring widenAscii(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The text a refusing backup-channel function appends to the pending error.
std::wstring contextOf(const std::string& name)
{
    // Names whose context does not follow from the prefix rule below. Include and Exclude share
    // one text, so refusing one right after the other adds a single context, because append skips
    // a repeat of the last.
    static const std::map<std::string, std::string> irregular = {
        {"qxBackup_LogOffCurrentProfile", " from LogOffcurrentProfile"},
        {"qxBackup_OnlineGetLoginLink", " from qxBackup_OnlineGetLoginLink"},
        {"qxBackup_OnlineGetSLACountryList", " from qxBackup_OnlineGetSLACountryList"},
        {"qxBackup_IncludeTargetUri", " from IncludeOrExcludeTargetUri"},
        {"qxBackup_ExcludeTargetUri", " from IncludeOrExcludeTargetUri"},
        {"qxBackupDesktop_ListProfiles", " from ListProfiles"},
        {"qxBackupDesktop_SetDefaultProfile", " from Desktop_SetDefaultProfile"},
        {"qxBackupDesktop_ScanDevices", " from Desktop_ScanDevices"},
    };
    const auto it = irregular.find(name);
    if (it != irregular.end())
        return widenAscii(it->second);
    // Cuts the family prefix: qxBackup_GetChildren gives " from GetChildren" and
    // qxBackupDesktop_MoveCurrentProfile gives " from MoveCurrentProfile". The order of the two
    // prefixes does not matter, since they already differ at the ninth character.
    for (const char* prefix : {"qxBackupDesktop_", "qxBackup_"}) {
        const std::string p(prefix);
        if (name.compare(0, p.size(), p) == 0)
            return widenAscii(" from " + name.substr(p.size()));
    }
    return widenAscii(" from " + name);
}

// Replaces character by character in one pass, so the ampersands it writes are not escaped again.
// An apostrophe passes unchanged, which is enough because the attributes printed here are quoted
// with double quotes.
std::wstring escapeXml(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Errors and most XML answers start with this form, which carries the standalone attribute; events
// documents and fired events use the shorter one below.
const wchar_t* const kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";
const wchar_t* const kEventDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// An error channel, printed as the engine's XML printer prints it: one text
// on the line of the element, several texts (a message and the contexts
// appended to it) on lines of their own.
struct ErrorChannelState {
    // Both are left as they were by clear; set overwrites them before they are printed again.
    std::wstring code, criticity;
    // The first entry is the error's message, the rest are contexts in the order they were
    // appended.
    std::vector<std::wstring> texts;
    // Kept as a member because callers receive a pointer into it. Each set, append or clear may
    // invalidate that pointer. Its being empty is also what marks the channel as having no error.
    std::wstring printed;

    // Holds because print writes at least the declaration, so even an error with an empty code and
    // message counts as pending.
    bool pending() const { return !printed.empty(); }
    void clear()
    {
        texts.clear();
        printed.clear();
    }
    // Drops the contexts of an earlier error together with its message, so the new error starts
    // with a single text.
    void set(const std::wstring& c, const std::wstring& k, const std::wstring& message)
    {
        code = c;
        criticity = k;
        texts.assign(1, message);
        print();
    }
    // As the engine: a context equal to the last one is not appended again,
    // and at most 16 are kept.
    void append(const std::wstring& context)
    {
        // The message takes the first place, so 16 contexts make 17 texts and the next one is
        // dropped. Only the last context is compared: GetChildren refused twice in a row adds one
        // line, but GetChildren, ReadItems, GetChildren adds three. The message itself is not
        // compared. Callers check pending first, so there is a message to append to.
        if (texts.size() > 16 || (texts.size() > 1 && texts.back() == context))
            return;
        texts.push_back(context);
        print();
    }
    void print()
    {
        // The whole element is printed afresh from the texts each time, since the second text
        // changes the layout of the first: alone it stands between the tags, with a context it
        // moves to an indented line of its own.
        printed = std::wstring(kDeclaration) + L"<error code=\"" + escapeXml(code) + L"\" criticity=\"" +
                  escapeXml(criticity) + L"\">";
        if (texts.size() == 1) {
            printed += escapeXml(texts[0]);
        } else {
            printed += L"\n";
            for (const std::wstring& text : texts)
                printed += L"    " + escapeXml(text) + L"\n";
        }
        printed += L"</error>\n";
    }
};

// A null function means that no callback is registered; userData is handed back to the callback as
// it was given.
struct CallbackSlot {
    EventCallBackFn function = nullptr;
    void* userData = nullptr;
};

// Everything the fake remembers between calls. `mutex` guards all of it except the two callback
// slots, which belong to `callbackMutex`. No code here takes `callbackMutex` while holding
// `mutex`, which lets a running callback call ordinary exported functions without a deadlock.
struct State {
    std::mutex mutex;
    // Only the answers set by tests; a name absent here falls back to defaults().
    std::map<std::string, Script> scripts;
    // Keyed by bufferOf. A std::map keeps its elements in place, so a new function's first answer
    // does not move the texts handed out for others.
    std::map<std::string, std::wstring> buffers;
    ErrorChannelState backup, application;
    std::deque<std::wstring> events;
    // Events documents made by renderEventsAhead, answered first.
    std::deque<std::wstring> rendered;
    std::vector<Call> calls;
    // A literal, so the pointer handed out stays valid whatever happens to the buffers, even
    // across reset.
    const wchar_t* const empty = L"";

    // Held while a callback runs, never together with `mutex`.
    std::mutex callbackMutex;
    CallbackSlot backupCallback, applicationCallback;

    ErrorChannelState& channel(Channel c) { return c == Channel::Backup ? backup : application; }
    CallbackSlot& callback(Channel c) { return c == Channel::Backup ? backupCallback : applicationCallback; }
};

// The local static makes the first use safe from several threads at once; later calls return the
// same object.
State& state()
{
    static State* s = new State; // outlives every static destructor that may still call in
    return *s;
}

// Takes each wide character as a whole code point and picks the length by its size. U+00E9 falls
// in the second range: 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29, which gives the bytes C3 A9.
std::string utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t wc : text) {
        const unsigned long c = static_cast<unsigned long>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Keeps a call on one line and its arguments apart, since the log separates them by tabs.
// Backslashes are doubled so that a real tab (\t) differs from a backslash followed by the letter
// t (\\t). Working on UTF-8 bytes is sound, as the bytes of longer sequences are all 0x80 or above
// and match no case.
std::string escapeLogField(const std::wstring& text)
{
    std::string out;
    for (char c : utf8(text)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Caller holds the state's mutex.
void record(State& s, const Call& call)
{
    // The list in memory is kept in every case; the log file below is an extra, written only when
    // the variable names one.
    s.calls.push_back(call);
    const char* path = std::getenv("QX_FAKE_ENGINE_LOG");
    if (path == nullptr || *path == '\0')
        return;
    // One line per call, such as qxAPP_Translate, a tab and its argument. Arguments are escaped,
    // the name is not, as exported names hold nothing to escape.
    std::string line = call.name;
    for (const std::wstring& a : call.args)
        line += "\t" + escapeLogField(a);
    line += "\n";
    // Opened and closed for each call, so a line is out of the stdio buffer before the call is
    // answered and survives a process that is killed later. Appending keeps the lines of earlier
    // runs, and "e" keeps child processes from inheriting the file. If it cannot be opened, the
    // call goes on without a log line.
    if (FILE* file = std::fopen(path, "ae")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

// A variable that is set but empty counts as missing, so the fallback is used for both.
std::wstring envText(const char* name, const std::wstring& otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? widenAscii(value) : otherwise;
}

// The events document of `taken`, as the engine indents it.
std::wstring eventsDocument(const std::vector<std::wstring>& taken)
{
    if (taken.empty())
        return std::wstring(kEventDeclaration) + L"<events />\n";
    // Built in place: a benchmark drains thousands of events a tick, and
    // copies of the whole document would be counted against the program.
    std::size_t size = 64;
    // An upper bound, so the appends below never reallocate. The declaration and the two events
    // tags take 40 + 9 + 10 = 59 of the 64 characters, and each line is given 16 where the indent
    // and newline need 5.
    for (const std::wstring& element : taken)
        size += element.size() + 16 * (1 + std::count(element.begin(), element.end(), L'\n'));
    std::wstring document;
    document.reserve(size);
    document += kEventDeclaration;
    document += L"<events>\n";
    for (const std::wstring& element : taken) {
        std::size_t start = 0;
        // Indents every line of the element by four spaces. A newline at the very end of an
        // element adds no blank line, because start then equals the size and the loop stops; an
        // empty element writes nothing.
        while (start < element.size()) {
            std::size_t end = element.find(L'\n', start);
            if (end == std::wstring::npos)
                end = element.size();
            document += L"    ";
            document.append(element, start, end - start);
            document += L'\n';
            start = end + 1;
        }
    }
    document += L"</events>\n";
    return document;
}

// Up to `count` of the queued events, oldest first (the caller holds the
// state's lock).
std::vector<std::wstring> takeEvents(State& s, unsigned long count)
{
    std::vector<std::wstring> taken;
    // Stops at whichever comes first, the count or the end of the queue, so a count of 0 takes
    // nothing. The texts are moved out, not copied.
    while (taken.size() < count && !s.events.empty()) {
        taken.push_back(std::move(s.events.front()));
        s.events.pop_front();
    }
    return taken;
}

// The events waiting, drained `count` at a time into one events document;
// documents rendered ahead come first.
Answer drainEvents(const Call& call)
{
    // The count arrives as the decimal text recorded for the call. Text that is no number reads as
    // 0, which takes no event and yields the empty events element.
    const unsigned long count = std::wcstoul(call.args.at(0).c_str(), nullptr, 10);
    std::vector<std::wstring> taken;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // One document per call, whatever count was asked for: its size was fixed when it was
        // rendered. Queued events wait until these documents are used up.
        if (!s.rendered.empty()) {
            std::wstring document = std::move(s.rendered.front());
            s.rendered.pop_front();
            return Answer(std::move(document));
        }
        taken = takeEvents(s, count);
    }
    // Built after the lock is released, so a long document does not hold up threads that push
    // events.
    return Answer(eventsDocument(taken));
}

// The answers given when a test sets none. An export without an entry here gets a
// default-constructed Answer from run. Names are not checked against kExports, so a misspelt one
// would simply never be found.
std::map<std::string, Script> defaultScripts()
{
    const std::wstring d = kDeclaration;
    auto text = [](const std::wstring& t) { return Script([t](const Call&) { return Answer(t); }); };
    std::map<std::string, Script> m;
    m["qxBackup_Setup"] = text(d + L"<engine>\n    <status started=\"true\" />\n</engine>\n");
    // Copies must follow the assignment of their source: operator[] on a name not yet in the map
    // would insert an empty script and copy that.
    m["qxBackupDesktop_Setup"] = m["qxBackup_Setup"];
    m["qxBackup_Start"] = text(L"Please wait 'engine_started' event");
    m["qxBackup_GetEngineStatus"] =
        text(d + L"<engine>\n    <status setup=\"true\" started=\"true\" />\n</engine>\n");
    m["qxBackup_IsBackupRunning"] = text(d + L"<engine>\n    <backup isRunning=\"false\" />\n"
                                             L"    <liveSync isRunning=\"false\" />\n"
                                             L"    <onlineSync isRunning=\"false\" />\n</engine>\n");
    m["qxBackup_IsLiveBackupSupported"] = text(L"true");
    m["qxBackup_EngineCapabilities"] = text(d + L"<capabilities>\n    <engineMode>backup</engineMode>\n"
                                                L"    <supportLive>1</supportLive>\n"
                                                L"    <supportOnline>1</supportOnline>\n</capabilities>\n");
    m["qxBackup_IsLaunchedFromDriveRoot"] = text(L"false");
    // The one default that changes state: each call takes events away. A test that sets its own
    // answer for this function leaves the queue untouched.
    m["qxBackup_GetEvents"] = drainEvents;
    m["qxBackup_ListProfiles"] = text(L"<profiles/>");
    m["qxBackup_ListProfilesExt"] = text(d + L"<profiles />\n");
    m["qxBackup_CreateProfile"] = text(L"SUCCESS");
    m["qxBackup_IsConfigFound"] = text(L"false");
    m["qxBackup_GetHostFileSystemDaoRoot"] = text(L"HPFS");
    m["qxBackup_GetDeviceFileSystemDaoRoot"] = text(L"SPFS");
    m["qxBackup_GetLocalHostFileSystemDaoRoot"] = text(L"LHOSTPFS");
    m["qxBackup_GetOnlineFileSystemDaoRoot"] = text(L"OSRFS");
    m["qxBackup_OnlineGetLocalHostFileSystemDaoRoot"] = text(L"OLHOSTPFS");
    m["qxBackup_GetChildren"] = text(d + L"<children />\n");
    // Cuts at the last slash but keeps the root: "/a/b" gives "/a", "/a" gives "/", and a path
    // without a slash gives empty text. A trailing slash counts too, so "a/b/" gives "a/b".
    m["qxBackup_GetParentPath"] = [](const Call& call) {
        const std::wstring& path = call.args.at(0);
        const std::size_t slash = path.find_last_of(L'/');
        return Answer(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash == 0 ? 1 : slash));
    };
    m["qxBackup_OnlineGetAccountSpace"] =
        text(d + L"<event type=\"online_space\">\n    <usedonlinespace>0</usedonlinespace>\n"
                 L"    <totalonlinespace>0</totalonlinespace>\n</event>\n");
    m["qxBackup_OnlineGetSLACountryList"] = text(L"<result/>");
    m["qxBackup_GetLocalDrives"] = text(d + L"<drives />\n");
    m["qxBackup_RefreshLocalDrives"] = m["qxBackup_GetLocalDrives"];
    m["qxBackup_RescanPluggedDevices"] = m["qxBackup_GetLocalDrives"];
    m["qxBackup_GetDeviceCapacity"] =
        text(d + L"<engine>\n    <device capacity=\"0\" free=\"0\" />\n</engine>\n");
    // The environment is read at each call, so a test may change HOME between calls.
    m["qxBackup_GetUserAppDataPath"] = [](const Call&) {
        return Answer(envText("HOME", L"/tmp") + L"/Library/Application Support/MorvaneBackup");
    };
    m["qxBackup_GetLogonUserName"] = [](const Call&) { return Answer(envText("USER", L"user")); };
    m["qxBackup_GetComputerName"] = text(L"fake-computer");
    m["qxBackup_FileExists"] = text(L"false");
    m["qxAPP_Setup"] = text(d + L"<engineapp>\n    <status started=\"true\" />\n</engineapp>\n");
    m["qxAPP_Translate"] = [](const Call& call) { return Answer(L"T(" + call.args.at(0) + L")"); };
    m["qxAPP_GetAppInfo"] = text(L"<appInfo branding=\"MORVANEONLINE\" alias=\"BACKUP\" />\n");
    m["qxAPP_GetProxySetting"] = text(L"<proxy>\n    <host></host>\n    <port>0</port>\n    <user></user>\n"
                                      L"    <password></password>\n</proxy>\n");
    m["qxAPP_IsManagerInstalled"] = text(L"<manager installed=\"false\" />\n");
    // Reports no process as running and echoes the name asked for, escaped because it stands
    // inside an attribute.
    m["qxAPP_IsProcessRunning"] = [](const Call& call) {
        return Answer(L"<process name=\"" + escapeXml(call.args.at(0)) +
                      L"\" running=\"false\" count=\"0\" />\n");
    };
    m["qxAPP_CreateDesktopLoginItem"] = text(L"true");
    m["qxAPP_RemoveDesktopLoginItem"] = text(L"true");
    return m;
}

// Built on first use and never freed, like the state. run may build it while holding the state's
// mutex: making the scripts takes no lock, only running drainEvents does.
const std::map<std::string, Script>& defaults()
{
    static const std::map<std::string, Script>* d = new std::map<std::string, Script>(defaultScripts());
    return *d;
}

// The buffer a function's answer lives in until its next call.
std::string bufferOf(const std::string& name)
{
    // Both functions answer from one buffer, so a call of either overwrites the text the other
    // returned.
    if (name == "qxBackup_IncludeTargetUri" || name == "qxBackup_ExcludeTargetUri")
        return "IncludeOrExcludeTargetUri";
    return name;
}

// The text is borrowed from the state, not owned. When ok is false it is the printed error, or the
// constant empty text for a function that never touches its channel.
struct Outcome {
    const wchar_t* text;
    bool ok; // answered without error or refusal
};

// The path of every exported call except the error functions: record, refuse if an error is
// pending, run the script, then store either an error in the channel or the text in the function's
// buffer.
Outcome run(const char* function, std::vector<std::wstring> args)
{
    // Looked up before anything is recorded, so an unknown name throws without leaving a trace in
    // the calls.
    const ExportInfo& info = infoOf(function);
    Call call{function, std::move(args)};
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    // Comes before the policy check, so refused calls are listed and logged as well.
    record(s, call);
    ErrorChannelState& channel = s.channel(info.channel);
    // The script is not asked here. With an error pending, qxBackup_GetChildren returns that error
    // with " from GetChildren" added; a refusing qxAPP function returns it unchanged.
    if (info.policy == Policy::Refuses && channel.pending()) {
        if (info.channel == Channel::Backup)
            channel.append(contextOf(call.name));
        return {channel.printed.c_str(), false};
    }
    // Done before the script runs, so the old error is gone even if this call fails, and a script
    // that looks at the channel finds it empty.
    if (info.policy == Policy::EmptiesFirst)
        channel.clear();
    // A copy, because the lock is released while it runs and another setAnswer or a reset could
    // replace the stored one meanwhile.
    Script script;
    const auto scripted = s.scripts.find(call.name);
    // A script set by a test wins even when it is empty; the defaults are consulted only if there
    // is no entry at all.
    if (scripted != s.scripts.end()) {
        script = scripted->second;
    } else {
        const auto d = defaults().find(call.name);
        if (d != defaults().end())
            script = d->second;
    }
    Answer answer;
    if (script) {
        // Scripts run unlocked because they may use the fake themselves: drainEvents takes this
        // same mutex and would otherwise deadlock. State may therefore have changed once the lock
        // is taken again.
        lock.unlock();
        answer = script(call);
        lock.lock();
    }
    if (answer.isError()) {
        // The error has no channel to go to, so the caller only sees the failure: boolCall turns
        // it into false.
        if (info.policy == Policy::Untouched)
            return {s.empty, false};
        channel.set(answer.code(), answer.criticity(), answer.message());
        return {channel.printed.c_str(), false};
    }
    // A function that never empties leaves an older error pending even though it succeeded. For a
    // refusing one the channel was empty at the check, so this matters only for an error set while
    // the lock was open, which is dropped.
    if (info.policy == Policy::Refuses || info.policy == Policy::ClearsOnSuccess ||
        info.policy == Policy::EmptiesFirst)
        channel.clear();
    // Assigning overwrites the text of the previous call, so a caller that needs it longer must
    // copy it first.
    std::wstring& buffer = s.buffers[bufferOf(call.name)];
    buffer = answer.text();
    return {buffer.c_str(), true};
}

} // namespace

// Prints through a channel of its own, so the text has exactly the form the real channel would
// show. run does not use that text: it stores code, criticity and message in the function's
// channel and returns what is printed there.
Answer Answer::error(const std::wstring& code, const std::wstring& criticity, const std::wstring& message)
{
    Answer a;
    a.m_error = true;
    a.m_code = code;
    a.m_criticity = criticity;
    a.m_message = message;
    ErrorChannelState printed;
    printed.set(code, criticity, message);
    a.m_text = printed.printed;
    return a;
}

// Wraps a copy of the answer in a script, so every call gives the same one, and leaves the checks
// of the name to the overload below.
void setAnswer(const std::string& function, const Answer& answer)
{
    setAnswer(function, Script([answer](const Call&) { return answer; }));
}

void setAnswer(const std::string& function, const Script& script)
{
    const ExportInfo& info = infoOf(function);
    // These functions never pass through run, so a script stored for them would not be used; the
    // test is told at once.
    if (info.policy == Policy::ErrorFunction)
        throw std::invalid_argument("the error functions answer from their channel: " + function);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Replaces an earlier script and holds until the next one or a reset. An empty script also
    // counts as set and hides the default.
    s.scripts[function] = script;
}

// Back to the first state, though the log file keeps its lines. Texts returned earlier point into
// the cleared buffers and channels and must not be used afterwards.
void reset()
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.scripts.clear();
        s.buffers.clear();
        s.backup.clear();
        s.application.clear();
        s.events.clear();
        s.rendered.clear();
        s.calls.clear();
    }
    // Taken only after the other lock is released. It waits for a running callback to return, so
    // no old callback is still at work after reset; for the same reason reset must not be called
    // from inside a callback.
    std::lock_guard<std::mutex> lock(s.callbackMutex);
    s.backupCallback = CallbackSlot();
    s.applicationCallback = CallbackSlot();
}

// Returns a copy, which stays as it is while other threads go on calling.
std::vector<Call> calls()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

std::vector<Call> calls(const std::string& function)
{
    std::vector<Call> selected;
    // Filters the copy made by the other overload, so no lock is held here and the order of the
    // calls is kept. A name that was never called, or does not exist, gives an empty list.
    for (const Call& call : calls()) {
        if (call.name == function)
            selected.push_back(call);
    }
    return selected;
}

// Forgets the calls only: scripts, errors, events and the log file stay.
void clearCalls()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
}

// In the order of the table, error functions included.
std::vector<std::string> exportedNames()
{
    std::vector<std::string> names;
    for (const ExportInfo& info : kExports)
        names.push_back(info.name);
    return names;
}

// Only queues the element, as it was given and without escaping it; no callback is told. It is
// delivered when qxBackup_GetEvents drains the queue.
void pushEvent(const std::wstring& eventElement)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.events.push_back(eventElement);
}

// Does the formatting before the program asks, so the next drain only hands over a finished text.
// With an empty queue it still stores a document without events, and one later call is answered
// with that even if events were pushed since.
void renderEventsAhead(unsigned long count)
{
    std::vector<std::wstring> taken;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        taken = takeEvents(s, count);
    }
    // Formatted between the two locks, so others are not held up. Meanwhile the events taken are
    // in neither queue.
    std::wstring document = eventsDocument(taken);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.rendered.push_back(std::move(document));
}

// Leaves out events already rendered ahead, which have left this queue.
std::size_t queuedEvents()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.events.size();
}

// Replaces a pending error with its contexts. From then on the refusing functions of that channel
// only return it, until it is cleared by the clear function, by a success of a function that works
// despite it, by one that empties first, or by reset.
void setError(Channel channel, const std::wstring& code, const std::wstring& criticity,
              const std::wstring& message)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.channel(channel).set(code, criticity, message);
}

// Lets a test look without leaving marks: unlike getLastError it records no call, adds no context
// and returns a copy.
std::wstring errorText(Channel channel)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.channel(channel).printed;
}

// Hands one event to the callback of the channel and returns whether there was one. It blocks
// until the callback is done, so a callback that waits for the calling thread would never return.
bool fireEvent(Channel channel, const std::wstring& eventElement)
{
    State& s = state();
    // The element goes out alone after the declaration, not inside an events element as in a
    // drained document. It lives only for this call, so a callback must copy what it keeps.
    const std::wstring document = std::wstring(kEventDeclaration) + eventElement + L"\n";
    bool delivered = false;
    // The callback runs on a thread other than the caller's, so the receiver has to pass the event
    // on to its own thread. The join below is what makes capturing locals by reference and reading
    // delivered sound.
    std::thread engineThread([&] {
        // Held throughout the callback, so its registration cannot be changed or reset while it
        // runs. The callback itself must not register another one, as it would wait for this lock.
        std::lock_guard<std::mutex> lock(s.callbackMutex);
        const CallbackSlot slot = s.callback(channel);
        if (slot.function) {
            slot.function(document.c_str(), slot.userData);
            delivered = true;
        }
    });
    engineThread.join();
    return delivered;
}

namespace detail {

// Null is recorded as a visible word, so a test can tell it from an empty string.
std::wstring arg(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring(L"(null)");
}

std::wstring arg(bool flag)
{
    return flag ? L"true" : L"false";
}

std::wstring arg(int number)
{
    return std::to_wstring(number);
}

std::wstring arg(unsigned int number)
{
    return std::to_wstring(number);
}

std::wstring arg(unsigned long number)
{
    return std::to_wstring(number);
}

// Also takes object pointers of other types, since C++ prefers the conversion to const void* over
// the one to bool. Texts other than wide strings are thus recorded as addresses.
std::wstring arg(const void* pointer)
{
    if (pointer == nullptr)
        return L"(null)";
    // Room to spare for a 64-bit address: "0x", 16 digits and the terminator make 19 characters.
    wchar_t text[32];
    std::swprintf(text, 32, L"%p", pointer);
    return text;
}

std::wstring argvText(int argc, char** argv)
{
    std::wstring text = L"[";
    // A null argv gives "[]" whatever argc says, and a null entry is written as a word. For
    // example, two entries app and -x give "[app -x]".
    for (int i = 0; argv != nullptr && i < argc; ++i) {
        if (i > 0)
            text += L" ";
        text += argv[i] ? widenAscii(argv[i]) : std::wstring(L"(null)");
    }
    return text + L"]";
}

// Returns the answer or the printed error alike, so the caller must ask the channel to tell them
// apart. The pointer obeys the lifetime of the buffer or channel it points into.
const wchar_t* textCall(const char* function, std::vector<std::wstring> args)
{
    return run(function, std::move(args)).text;
}

int intCall(const char* function, std::vector<std::wstring> args)
{
    const Outcome outcome = run(function, std::move(args));
    // Reads the leading decimal number of the answer. An error, a refusal and text without a
    // number all come back as 0.
    return outcome.ok ? static_cast<int>(std::wcstol(outcome.text, nullptr, 10)) : 0;
}

bool boolCall(const char* function, std::vector<std::wstring> args)
{
    const Outcome outcome = run(function, std::move(args));
    // Only the exact texts "true" and "1" count as true; the check of ok comes first, so an error
    // never does.
    return outcome.ok && (std::wstring(outcome.text) == L"true" || std::wstring(outcome.text) == L"1");
}

// Nothing is returned, but an error answered by the script still lands in the channel and can be
// read there.
void voidCall(const char* function, std::vector<std::wstring> args)
{
    run(function, std::move(args));
}

const wchar_t* callbackCall(const char* function, Channel channel, EventCallBackFn callback, void* userData)
{
    // The cast is needed because a function pointer does not convert to const void* by itself and
    // would be recorded as a bool.
    const Outcome outcome = run(
        function, {arg(reinterpret_cast<const void*>(callback)), arg(static_cast<const void*>(userData))});
    // A refused or failed registration keeps the previous callback. A null callback that is
    // accepted removes it, after which fireEvent returns false.
    if (outcome.ok) {
        State& s = state();
        // Taken after run has released the state's mutex. It waits for a running callback, so the
        // old one is no longer at work when the registration returns.
        std::lock_guard<std::mutex> lock(s.callbackMutex);
        s.callback(channel) = CallbackSlot{callback, userData};
    }
    return outcome.text;
}

const wchar_t* getLastError(Channel channel, const wchar_t* context)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::string name = channel == Channel::Backup ? "qxBackup_GetLastError" : "qxAPP_GetLastError";
    // The backup function takes a context, which is recorded even when it is null; the application
    // function has no argument to record.
    record(s, Call{name, channel == Channel::Backup ? std::vector<std::wstring>{arg(context)}
                                                    : std::vector<std::wstring>{}});
    ErrorChannelState& c = s.channel(channel);
    // Reading the error may therefore change it: a context passed in becomes part of the text
    // returned now and of later ones. Without a pending error it is dropped, as append needs a
    // message in front.
    if (context != nullptr && c.pending())
        c.append(context);
    // Empty text if nothing is pending. The pointer is good until the channel next changes, which
    // a refused call in between can do.
    return c.printed.c_str();
}

int isErrorSet(Channel channel)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    record(s, Call{channel == Channel::Backup ? "qxBackup_IsErrorSet" : "qxAPP_IsErrorSet", {}});
    // Looks without changing the channel, so it can be asked repeatedly.
    return s.channel(channel).pending() ? 1 : 0;
}

const wchar_t* clearLastError(Channel channel)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    record(s, Call{channel == Channel::Backup ? "qxBackup_ClearLastError" : "qxAPP_ClearLastError", {}});
    s.channel(channel).clear();
    // The constant text, not the channel's own, so this pointer stays valid when a later error is
    // stored.
    return s.empty;
}

} // namespace detail

} // namespace fake
} // namespace qx
