#pragma once
// The work behind a few exported functions, apart from their error-channel
// handling: starting and disposing of the engine application, taking its
// events as one document, reading a profile's document and replacing the
// current profile's configuration. They run on the exported functions'
// caller's thread and reach the engine through app::Application.

#include <string>

namespace qx {
namespace engineCommom {

// The product line, when not empty, becomes the current one; then the
// application (made when absent) starts on the data path. An empty data path
// throws std::invalid_argument before anything is made.
void qxStart(const std::wstring& dataPath, const std::wstring& branding, const std::wstring& productId,
             const std::wstring& productVersion);
// When an application exists: stopped, then disposed of.
void qxTearDown();
// Up to maxEvents queued events, oldest first, as the document
//   <?xml version="1.0" encoding="UTF-8" ?> <events><event type=...>...</events>
// An event that cannot be written (its save throws, or it writes text that
// is not UTF-8) is left out and traced; the others are delivered.
std::wstring qxGetEvents(unsigned long maxEvents);
// The profile document of the named profile (the current one for an empty
// name), or the empty text when it cannot be read. A profile file of an
// unsupported version also pushes "engine_need_update".
std::wstring qxReadProfile(const std::wstring& name);
// Whether the current profile took the configuration of the document: a
// "profile" document of the current profile's own name, loaded over a new
// profile with the current one's factories and password manager. The keys
// (uid, doCrypt, control, controlTest, key derivation) stay the current
// profile's whatever the document says.
bool qxUpdateCurrentProfile(const std::wstring& profileXml);

} // namespace engineCommom
} // namespace qx
