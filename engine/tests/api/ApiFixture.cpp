/*
 * Gives each test of the exported backup functions a private environment and turns their XML
 * answers into values a test can compare. The constructor redirects the folder variables and
 * remembers the old values; the destructor tears the engine down first and puts them back
 * afterwards. Starting the engine depends on the polling loop, because the start call answers
 * before the engine is ready. The free functions parse event and error documents and accept text
 * that is not such a document.
 */
#include "api/ApiFixture.h"

#include "tools/Strings.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace qxtest {

ApiFixture::ApiFixture()
{
    const std::string tree = m_dir.path();
    // Mode 0700 is what the XDG base directory specification asks of the runtime folder; the
    // others get the same. The data folder has no variable of its own and is handed to the engine
    // by path.
    for (const char* folder : {"home", "config", "share", "cache", "runtime", "tmp", "data"})
        ::mkdir((m_dir / folder).c_str(), 0700);
    const std::pair<const char*, std::string> environment[] = {
        {"HOME", m_dir / "home"},          {"XDG_CONFIG_HOME", m_dir / "config"},
        {"XDG_DATA_HOME", m_dir / "share"}, {"XDG_CACHE_HOME", m_dir / "cache"},
        {"XDG_RUNTIME_DIR", m_dir / "runtime"}, {"TMPDIR", m_dir / "tmp"}};
    for (const auto& entry : environment) {
        const char* old = std::getenv(entry.first);
        // The character \x01 marks a variable that was not set, so the destructor can tell it from
        // one set to an empty text and unset it again.
        m_savedEnvironment.emplace_back(entry.first, old ? old : std::string("\x01"));
        ::setenv(entry.first, entry.second.c_str(), 1);
    }
}

ApiFixture::~ApiFixture()
{
    // Comes before the variables are restored, so the engine ends while they still point into the
    // temporary tree. The channels are emptied afterwards, which also removes an error the
    // tear-down itself reports.
    qxBackup_TearDown();
    qxBackup_ClearLastError();
    qxAPP_ClearLastError();
    for (const auto& entry : m_savedEnvironment) {
        if (entry.second == "\x01")
            ::unsetenv(entry.first.c_str());
        else
            ::setenv(entry.first.c_str(), entry.second.c_str(), 1);
    }
}

void ApiFixture::startEngine(const wchar_t* branding)
{
    // A failed ASSERT ends only this function. The calling test runs on unless it checks
    // HasFatalFailure().
    ASSERT_NE(str(qxBackup_Setup(L"1")).find(L"started=\"true\""), std::wstring::npos);
    ASSERT_EQ(str(qxBackup_Start(wdataPath().c_str(), branding, L"PID", L"1.0")),
              L"Please wait 'engine_started' event");
    ASSERT_FALSE(waitForEvent(L"engine_started").empty()) << "no engine_started";
}

std::vector<std::wstring> ApiFixture::waitForEvent(const std::wstring& type)
{
    std::vector<std::wstring> seen;
    // A steady clock keeps the bound independent of changes to the system time. It is looked at
    // between polls, so the last poll may run a little past it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        const std::wstring events = str(qxBackup_GetEvents(250));
        TiXmlDocument document;
        document.Parse(qx::tools::narrow(events).c_str());
        const TiXmlElement* root = document.RootElement();
        // A text that does not parse has no root element and counts as a document without events.
        for (const TiXmlElement* event = root ? root->FirstChildElement("event") : nullptr; event;
             event = event->NextSiblingElement("event")) {
            TiXmlPrinter printer;
            event->Accept(&printer);
            seen.push_back(qx::tools::widen(printer.Str()));
            const char* eventType = event->Attribute("type");
            // Events that follow the match in the same document are not part of the answer.
            if (eventType && qx::tools::widen(eventType) == type)
                return seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Drops what was seen, so an empty answer means the time ran out; a success holds at least the
    // matching event.
    return std::vector<std::wstring>();
}

std::vector<std::wstring> eventTypes(const std::wstring& eventsDocument)
{
    std::vector<std::wstring> types;
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(eventsDocument).c_str());
    const TiXmlElement* root = document.RootElement();
    // An event without the attribute adds an empty text, which keeps the list at one entry per
    // event.
    for (const TiXmlElement* event = root ? root->FirstChildElement("event") : nullptr; event;
         event = event->NextSiblingElement("event"))
        types.push_back(qx::tools::widen(event->Attribute("type") ? event->Attribute("type") : ""));
    return types;
}

std::wstring str(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring(L"(null)");
}

std::wstring errorMessage(const std::wstring& errorDocument)
{
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(errorDocument).c_str());
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "error")
        return std::wstring();
    // Looks only at direct children of the root; text inside a nested element is not found.
    for (const TiXmlNode* node = root->FirstChild(); node; node = node->NextSibling())
        if (node->ToText())
            return qx::tools::widen(node->ValueStr());
    return std::wstring();
}

std::string error(const wchar_t* answer)
{
    TiXmlDocument document;
    document.Parse(qx::tools::narrow(str(answer)).c_str());
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "error")
        return qx::tools::narrow(str(answer));
    std::string out = std::string(root->Attribute("code")) + " " + root->Attribute("criticity") + " ";
    const std::string text = root->GetText() ? root->GetText() : "";
    if (text.find('\n') == std::string::npos)
        return out + text;
    std::string parts;
    std::size_t start = 0;
    // For the text "msg\n    ctx" the first pass takes "msg" and the second "    ctx", giving
    // "msg|ctx". On the last line find() answers npos, which min() cuts to the text's size; start
    // then becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        // Removes one indent of exactly four spaces and leaves deeper indentation in place. Empty
        // lines are dropped below, so no two bars stand side by side.
        if (line.compare(0, 4, "    ") == 0)
            line.erase(0, 4);
        if (!line.empty())
            parts += (parts.empty() ? "" : "|") + line;
        start = end + 1;
    }
    return out + parts;
}

} // namespace qxtest
