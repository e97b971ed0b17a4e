#pragma once
// "fs_event": what a restore or a deletion did with one item. Children, in
// order: "id", "status" (the word of the status), "uri" (for a copy the
// target on the computer, for a deletion the deleted item's URI, empty for
// an item not found or refused), and "dataSize" when the status is not
// COPYING and the URI names an existing regular file: that file's size in
// bytes, 64-bit. The size is looked up when the event is made (the state
// the action reports), so writing the event later never touches the disk;
// a failure of the lookup only leaves "dataSize" out. An action that knows
// the size (the bytes it has just written there) gives it instead.
// Immutable after construction; any thread.

#include "events/BasicEvent.h"

#include <cstdint>

namespace qx {
namespace events {
namespace basicfs {

class FsEvent : public BasicEvent {
  public:
    enum Status : int {
        COPYING = 0,
        FOLDER_NOP = 1,
        FILE_OVERWRITE = 2,
        FILE_NOT_FOUND = 3,
        DELETED = 4,
        COPIED = 5,
        NOT_COPIED = 6,
        NOT_COPIED_WRITE_ERROR = 7,
        NOT_COPIED_FULL = 8
    };

    FsEvent(const std::string& id, int status, const std::string& uri);
    FsEvent(const std::string& id, int status, const std::string& uri, std::uint64_t size);
    ~FsEvent() override;

    // The word of a status; "UNKNOWN" for a value outside the list.
    static std::string getStatusString(int status);

    const std::string& getId() const { return m_id; }
    int getStatus() const { return m_status; }
    const std::string& getUri() const { return m_uri; }
    bool hasDataSize() const { return m_hasDataSize; }
    std::uint64_t getDataSize() const { return m_dataSize; }

    void save(TiXmlElement& element) const override;

  private:
    const std::string m_id;
    const int m_status;
    const std::string m_uri;
    bool m_hasDataSize = false;
    std::uint64_t m_dataSize = 0;
};

} // namespace basicfs
} // namespace events
} // namespace qx
