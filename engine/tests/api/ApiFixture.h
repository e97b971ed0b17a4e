#pragma once
// The exported functions driven as the program drives them, in a process of
// their own (each case runs alone): HOME, the XDG folders and TMPDIR point
// into a temporary tree; startEngine sets the engine up, starts it on a data
// folder of that tree and polls for "engine_started". Every wait is bounded.
// The destructor tears the engine down and empties both error channels.

#include "support/Sandbox.h"

#include <qxBackup.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qxtest {

class ApiFixture : public ::testing::Test {
  protected:
    ApiFixture();
    ~ApiFixture() override;

    std::string dataPath() const { return m_dir / "data"; }
    std::wstring wdataPath() const { return W(dataPath()); }
    const TempDir& dir() const { return m_dir; }

    // Setup("1"), Start(data folder, product line), then GetEvents(250)
    // every 20 ms until "engine_started"; fails the test when it does not
    // come within 60 s.
    void startEngine(const wchar_t* branding = L"");
    // Polls GetEvents(250) until an event of that type; answers every event
    // document seen, the last one that type. Empty when none came in 60 s.
    std::vector<std::wstring> waitForEvent(const std::wstring& type);

  private:
    TempDir m_dir;
    std::vector<std::pair<std::string, std::string>> m_savedEnvironment;
};

// The attribute type="..." of each "event" of an events document, in order.
std::vector<std::wstring> eventTypes(const std::wstring& eventsDocument);
// A's text, or "(null)".
std::wstring str(const wchar_t* text);
// The message (first text) of an error document, or "" for the empty text.
std::wstring errorMessage(const std::wstring& errorDocument);
// "code criticity message|context|..." of an error document (the message
// and each context, once a context was added, on a line of its own); any
// other answer as it is.
std::string error(const wchar_t* answer);

} // namespace qxtest
