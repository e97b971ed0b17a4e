/*
 * Drives the engine through its exported functions and reads back the XML events it answers with.
 * backUpTree chains the helpers in the order they need: engine, files, profile, targets, run,
 * summary. Every wait ends in waitForOneOf, which polls qxBackup_GetEvents and shares m_backlog
 * with later waits, so one wait continues where the previous one stopped. The free functions at
 * the end each parse one event on their own, except treeOf, which turns a folder into a string
 * that a test can compare.
 */
#include "api/BackedUpFixture.h"

#include "app/Application.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <boost/filesystem.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <thread>
#include <set>
#include <sys/stat.h>

namespace qxtest {

void BackedUpFixture::makeTree()
{
    ::mkdir(source().c_str(), 0755);
    ::mkdir((source() + "/sub").c_str(), 0755);
    ::mkdir((source() + "/sub/deeper").c_str(), 0755);
    // Each file has its own size and fill byte, so a count or a restored tree shows which files it
    // covers: all three make 60 bytes, sub/deeper alone 30.
    writeFile(source() + "/a.txt", std::string(10, 'a'));
    writeFile(source() + "/sub/b.txt", std::string(20, 'b'));
    writeFile(source() + "/sub/deeper/c.txt", std::string(30, 'c'));
}

void BackedUpFixture::openProfile(const wchar_t* name, const wchar_t* password)
{
    ASSERT_EQ(str(qxBackup_CreateProfile(name, password, nullptr)), L"SUCCESS");
    ASSERT_EQ(str(qxBackup_SetCurrentProfile(name, password)), L"");
    // The load is reported by an event, not by the answer of SetCurrentProfile, so the profile
    // counts as open only after this wait.
    ASSERT_FALSE(waitForEvent(L"profile_loaded").empty()) << "not loaded";
}

void BackedUpFixture::setTargets(const std::string& folder)
{
    // Clearing first leaves the new folder as the rule's single target, even when setTargets is
    // called again. Neither call's result is read here; the error flag checked below covers both.
    qxBackup_OptionsClearTargets(L"FILE", L"LOCAL");
    qxBackup_OptionsAddTarget(L"FILE", L"LOCAL", W(folder).c_str(), true);
    ASSERT_EQ(qxBackup_IsErrorSet(), 0) << qx::tools::narrow(str(qxBackup_GetLastError(nullptr)));
    const std::wstring profile = str(qxBackup_ReadProfile(nullptr));
    ASSERT_EQ(str(qxBackup_UpdateCurrentProfile(profile.c_str())), L"");
}

std::vector<std::wstring> BackedUpFixture::backUp()
{
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a refused
    // start the wait still runs and may take its full time before it returns empty.
    EXPECT_EQ(str(qxBackup_StartSync(L"sync")), L"");
    return waitForEvent(L"sync_end");
}

void BackedUpFixture::backUpTree(const wchar_t* password)
{
    startEngine();
    makeTree();
    openProfile(*password ? L"safe" : L"plain", password);
    setTargets(source());
    const std::vector<std::wstring> events = backUp();
    ASSERT_FALSE(events.empty()) << "no sync_end";
    ASSERT_NE(events.back().find(L"COMPLETE"), std::wstring::npos) << qx::tools::narrow(events.back());
    // The returned events are dropped on purpose: later waits then start behind this run's
    // summary.
    ASSERT_FALSE(waitForEvent(L"profile_last_backup_summary").empty());
}

std::string BackedUpFixture::idOf(const std::string& relative) const
{
    const std::shared_ptr<qx::dao::IDao> snapshot = qx::app::Application::getInstance().getDao(L"SPFS");
    if (!snapshot)
        return "(no backup)";
    const std::string wanted = source() + (relative.empty() ? "" : "/" + relative);
    std::list<std::string> folders{""};
    // Breadth-first walk from the root id "". Every item is queued, files included, and the first
    // match in level order wins.
    while (!folders.empty()) {
        const std::string folder = folders.front();
        folders.pop_front();
        for (const auto& item : snapshot->getChildren(folder)) {
            std::string uri = item->getUri();
            if (!uri.empty() && uri.back() == '/')
                uri.pop_back();
            // Compares only the end of the URI, so whatever stands before the path does not
            // matter. With "sub" wanted, ".../source/sub/" matches once its slash is cut, while
            // ".../source/sub/b.txt" does not.
            if (uri.size() >= wanted.size() && uri.compare(uri.size() - wanted.size(), wanted.size(), wanted) == 0)
                return item->getId();
            folders.push_back(item->getId());
        }
    }
    return "(none for " + relative + ")";
}

std::vector<std::wstring> BackedUpFixture::waitForEvent(const std::wstring& type)
{
    return waitForOneOf({type});
}

std::vector<std::wstring> BackedUpFixture::waitForOneOf(const std::vector<std::wstring>& types)
{
    std::vector<std::wstring> seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // Stops right at the match and leaves the rest queued. If a poll brought sync_item,
        // sync_end and profile_last_backup_date, a wait for sync_end returns the first two and the
        // next wait begins with the third.
        while (!m_backlog.empty()) {
            seen.push_back(m_backlog.front());
            m_backlog.pop_front();
            if (std::find(types.begin(), types.end(), typeOf(seen.back())) != types.end())
                return seen;
        }
        // Checked only once the backlog is used up, so events already polled are still looked at
        // after the deadline. A match always makes the result non-empty, hence empty means timed
        // out.
        if (std::chrono::steady_clock::now() > until)
            return std::vector<std::wstring>();
        const std::wstring events = str(qxBackup_GetEvents(250));
        TiXmlDocument document;
        document.Parse(qx::tools::narrow(events).c_str());
        const TiXmlElement* root = document.RootElement();
        for (const TiXmlElement* event = root ? root->FirstChildElement("event") : nullptr; event;
             event = event->NextSiblingElement("event")) {
            // Each event is printed into a document of its own, which is the form typeOf,
            // exceptionOf and childOf parse.
            TiXmlPrinter printer;
            event->Accept(&printer);
            m_backlog.push_back(qx::tools::widen(printer.Str()));
        }
        if (m_backlog.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::wstring typeOf(const std::wstring& event)
{
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(event).c_str());
    const TiXmlElement* root = document.RootElement();
    return root && root->Attribute("type") ? qx::tools::widen(root->Attribute("type")) : std::wstring();
}

std::map<std::string, std::string> exceptionOf(const std::wstring& event)
{
    std::map<std::string, std::string> found;
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(event).c_str());
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* exception = root ? root->FirstChildElement("exception") : nullptr;
    if (!exception)
        return found;
    for (const TiXmlAttribute* a = exception->FirstAttribute(); a; a = a->Next())
        found[a->Name()] = a->Value();
    // Set after the attributes, so the element's text replaces an attribute that is itself named
    // "text".
    found["text"] = exception->GetText() ? exception->GetText() : "";
    return found;
}

std::string childOf(const std::wstring& event, const char* name)
{
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(event).c_str());
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* child = root ? root->FirstChildElement(name) : nullptr;
    return child && child->GetText() ? child->GetText() : "";
}

std::string treeOf(const std::string& folder)
{
    std::set<std::string> files;
    boost::system::error_code error;
    // A folder that does not exist sets the error and yields "". The folder must come without a
    // trailing slash, since one character past its length is cut off. Empty folders leave no trace
    // in the result.
    for (boost::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (boost::filesystem::is_regular_file(it->path()))
            files.insert(it->path().string().substr(folder.size() + 1));
    std::string out;
    for (const std::string& file : files)
        out += file + "=" + readFile(folder + "/" + file) + " ";
    return out;
}

} // namespace qxtest
