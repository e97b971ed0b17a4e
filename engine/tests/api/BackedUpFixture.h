#pragma once
// A started engine with a profile open over a small tree, backed up through
// the exported functions as the program does it: the targets set in the
// profile's rule, the profile updated with its own document, "sync" started
// and its events polled.
//
// The tree below source(): a.txt (10 B), sub/b.txt (20 B),
// sub/deeper/c.txt (30 B). Every wait is bounded.

#include "api/ApiFixture.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace qxtest {

class BackedUpFixture : public ApiFixture {
  protected:
    std::string source() const { return dir() / "source"; }
    void makeTree();
    // Creates and opens the profile (empty password: in the clear).
    void openProfile(const wchar_t* name, const wchar_t* password = L"");
    // The current profile's FILE/LOCAL rule backs up exactly the folder.
    void setTargets(const std::string& folder);
    // StartSync("sync") answered ""; the events up to "sync_end".
    std::vector<std::wstring> backUp();
    // startEngine, makeTree, openProfile("plain" or "safe"), setTargets,
    // backUp, and the backup's summary waited for.
    void backUpTree(const wchar_t* password = L"");
    // The backup's ("SPFS") id of the item backed up from the path below
    // source(); "(none for <relative>)" when there is none.
    std::string idOf(const std::string& relative) const;
    // As ApiFixture's, but the events polled after the one waited for are
    // kept for the next wait rather than dropped.
    std::vector<std::wstring> waitForEvent(const std::wstring& type);
    // The same, up to the first event of any of the types.
    std::vector<std::wstring> waitForOneOf(const std::vector<std::wstring>& types);

  private:
    std::deque<std::wstring> m_backlog;
};

// The attribute "type" of an event document.
std::wstring typeOf(const std::wstring& event);
// The attributes of the "exception" element of an event, and its text as
// "text"; empty when the event has none.
std::map<std::string, std::string> exceptionOf(const std::wstring& event);
// The text of a child element of an event ("" when absent).
std::string childOf(const std::wstring& event, const char* name);
// The files below the folder with their contents, "name=bytes " sorted.
std::string treeOf(const std::string& folder);

} // namespace qxtest
