#pragma once
// The event of one item of a run: its full id (DAO identifier, ":", item
// id), its status word, its URI, optionally the id of the item it updates
// ("deviceId"), and the size of the file when the id names a file.
//
// save writes, after the attribute "type", the child elements "id",
// "deviceId" (only when not empty), "status", "uri" and "dataSize" (only
// when known), in that order, as texts.
//
// The size is looked up when the event is made: the DAO registered under
// the id's identifier (app::DaoRegistry), when it is a file DAO, asked for
// the cached item of the id; a file gives its size. Events are made on the
// run's worker, which may hold that DAO's lock, whereas save runs on the
// thread that fetches events (or under the event queue's mutex in callback
// mode) while the worker may hold the DAO's lock for a whole copy: save
// therefore never asks a DAO. A lookup that fails leaves the size unknown.
// An event made with a KnownSize takes that instead, without a lookup (the
// run that already holds the item).
// Immutable once made; any thread.

#include "events/BasicEvent.h"

#include <cstdint>
#include <string>

namespace qx {
namespace engine {

class AbstractSyncItemEvent : public qx::events::BasicEvent {
  public:
    enum Status : int {
        ERROR = 0,
        NOP = 1,
        BACKINGUP = 2,
        BACKEDUP = 3,
        UPDATING = 4,
        UPDATED = 5,
        DELETING = 6,
        DELETED = 7,
        FILTERED = 8,
        MOVING = 9,
        MOVED = 10,
        ERROR_DISK_FULL = 11,
        ERROR_HASH = 12,
        ERROR_HASH_EXCEEDED = 13,
        HASH_DIFFERS = 14,
        INTERRUPTED = 15
    };

    // The size of the item, when its maker knows it.
    struct KnownSize {
        bool known;
        std::uint64_t bytes;
    };

    AbstractSyncItemEvent(const std::string& type, const std::string& id, Status status, const std::string& uri);
    AbstractSyncItemEvent(const std::string& type, const std::string& id, Status status, const std::string& uri,
                          const KnownSize& size);
    AbstractSyncItemEvent(const std::string& type, const std::string& id, Status status, const std::string& uri,
                          const std::string& deviceId);
    ~AbstractSyncItemEvent() override;

    // The word of a status; "UNKNOWN" for any other value.
    static std::string getStatusStringEvent(Status status);

    const std::string& getId() const { return m_id; }
    Status getStatus() const { return m_status; }
    const std::string& getUri() const { return m_uri; }
    const std::string& getDeviceId() const { return m_deviceId; }
    bool hasDataSize() const { return m_hasDataSize; }
    std::uint64_t getDataSize() const { return m_dataSize; }

    // A run writes one per item: write prints the same text directly.
    void save(TiXmlElement& element) const final;
    void write(qx::events::EventWriter& writer) const final;

  private:
    void lookUpDataSize();

    const std::string m_id;
    const Status m_status;
    const std::string m_uri;
    const std::string m_deviceId;
    bool m_hasDataSize = false;
    std::uint64_t m_dataSize = 0;
};

} // namespace engine
} // namespace qx
