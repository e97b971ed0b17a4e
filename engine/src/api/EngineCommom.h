#pragma once
// The work behind a few exported functions, apart from their error-channel
// handling: starting and disposing of the engine application, taking its
// events as one document, reading a profile's document and replacing the
// current profile's configuration. They run on the exported functions'
// caller's thread and reach the engine through app::Application.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace qx {
namespace dao {
class IBusinessObject;
class IDao;
} // namespace dao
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
// is not UTF-8) is left out and traced; the others are delivered. Written
// into `answer` (its text replaced), whose storage is reused while large
// enough.
void qxGetEvents(unsigned long maxEvents, std::wstring& answer);
// The profile document of the named profile as the store reads it, or of
// the open profile as the engine holds it for an empty name (the store's
// default profile while none is open), or the empty text when it cannot be
// read. A profile file of an
// unsupported version also pushes "engine_need_update".
std::wstring qxReadProfile(const std::wstring& name);
// Whether the current profile took the configuration of the document: a
// "profile" document of the current profile's own name, loaded over a new
// profile with the current one's factories and password manager. The keys
// (uid, doCrypt, control, controlTest, key derivation) stay the current
// profile's whatever the document says.
bool qxUpdateCurrentProfile(const std::wstring& profileXml);

// --- Items. A full id is "<DAO id>:<item id>", UTF-8 inside the engine.

// (DAO id, item id), cut at the first colon; no colon: all DAO id and an
// empty item id. The item id keeps any further colon.
std::pair<std::string, std::string> splitFullId(const std::string& fullId);
// The item ids of the "items" request (UTF-8), in document order: the texts
// of the children of "items" from the first "id" on (every following
// sibling, whatever its name), trimmed, empty ones skipped, the DAO part of
// each dropped. std::invalid_argument "parseInItems bad xml" for a text that
// is not a well-formed document or has no top-level "items".
std::list<std::string> parseInItems(const std::string& xml);
// The full ids of the parent's children, in the DAO's order.
// std::invalid_argument "Error : dao is null" / "Error : parent is null"
// for an unknown DAO / item. A failure while the children are listed ends
// in an empty list, never a part of one (traced); a file-system failure
// before that (FileException) reaches the caller.
std::list<std::string> qxGetChildren(const std::string& parentFullId);
typedef std::list<std::pair<std::shared_ptr<dao::IDao>, std::shared_ptr<dao::IBusinessObject>>> DaoItems;
// (DAO, item) of each full id, in order; one id naming nothing fails the
// whole call (std::invalid_argument "qxReadItems : dao is null" / "qxReadItems
// : bo is null").
DaoItems qxReadItems(const std::list<std::string>& fullIds);
// Queues the read of the items in consecutive batches of at most batchSize
// ids, between one start and one finish of the application's item read.
void qxReadItemsAsync(const std::list<std::string>& fullIds, unsigned long batchSize);

// --- Dropped items. The request is <dropped_uris><uri>...</uri>...
// </dropped_uris>: read from the first child "uri" on, every following
// sibling, each text trimmed. Both forms answer false, with the backup
// channel's error "qxBackup_SecureDroppedItems bad xml" stored, when the
// document has no top-level "dropped_uris".

// Folder (UTF-8) -> the paths dropped from it, in document order. A file
// URL ("file://...", percent-decoded) stands for its path and is skipped
// when it gives none; empty texts and relative paths are skipped. The
// root "/" is filed under "/" itself. Trailing "/" of a folder are ignored.
typedef std::map<std::string, std::list<std::string>> DroppedByFolder;
bool parseDroppedItemsXml(const std::wstring& xml, DroppedByFolder& byFolder);
// The same, with the attribute storedName of a "uri": dropped path (as
// filed in byFolder) -> the name it gets in the vault folder. Refused
// (false, "qxBackup_SecureDroppedItems error: a stored name is not a file
// name") for a stored name that is empty, "." or "..", holds "/" or NUL, or
// is given to the root "/"; refused ("... error: two dropped items would
// have the same name in the vault folder") when a stored name, letter case
// of a-z aside, is the name another dropped item gets. Nothing is filed
// when refused.
typedef std::map<std::string, std::string> StoredNames;
bool parseDroppedItemsXml(const std::wstring& xml, DroppedByFolder& byFolder, StoredNames& storedNames);
// The non-empty texts as they are, in document order (UTF-8).
bool parseDroppedItemsXml(const std::wstring& xml, std::list<std::string>& paths);

} // namespace engineCommom
} // namespace qx
