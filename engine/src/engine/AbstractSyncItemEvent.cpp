/*
 * Builds the event of one item and prints it as XML in two ways. The constructors fix the id,
 * status and URI, and settle the size once, either by a DAO lookup or from the value the caller
 * passes. save builds a TinyXML tree and write goes straight to an event writer; both read only
 * the stored fields, so they must keep the same elements, order and conditions.
 */
#include "engine/AbstractSyncItemEvent.h"

#include "app/DaoRegistry.h"
#include "events/EventWriter.h"
#include "filedao/AbstractFileDao.h"
#include "filedao/File.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace engine {

AbstractSyncItemEvent::AbstractSyncItemEvent(const std::string& type, const std::string& id, Status status,
                                             const std::string& uri)
    : AbstractSyncItemEvent(type, id, status, uri, std::string())
{
}

AbstractSyncItemEvent::AbstractSyncItemEvent(const std::string& type, const std::string& id, Status status,
                                             const std::string& uri, const std::string& deviceId)
    : BasicEvent(type), m_id(id), m_status(status), m_uri(uri), m_deviceId(deviceId)
{
    lookUpDataSize();
}

// The device id stays empty here, and an unknown size stays unknown: there is no fallback to the
// lookup.
AbstractSyncItemEvent::AbstractSyncItemEvent(const std::string& type, const std::string& id, Status status,
                                             const std::string& uri, const KnownSize& size)
    : BasicEvent(type), m_id(id), m_status(status), m_uri(uri), m_hasDataSize(size.known),
      m_dataSize(size.known ? size.bytes : 0)
{
}

AbstractSyncItemEvent::~AbstractSyncItemEvent() = default;

std::string AbstractSyncItemEvent::getStatusStringEvent(Status status)
{
    // Indexed by the numeric value of Status, so the order must follow the enum: 11 gives
    // "ERROR_DISK_FULL". A new status needs its word at the same position.
    static const char* const words[] = {"ERROR",    "NOP",          "BACKINGUP",       "BACKEDUP",
                                        "UPDATING", "UPDATED",      "DELETING",        "DELETED",
                                        "FILTERED", "MOVING",       "MOVED",           "ERROR_DISK_FULL",
                                        "ERROR_HASH", "ERROR_HASH_EXCEEDED", "HASH_DIFFERS", "INTERRUPTED"};
    const int value = static_cast<int>(status);
    if (value < 0 || value >= static_cast<int>(sizeof(words) / sizeof(words[0])))
        return "UNKNOWN";
    return words[value];
}

void AbstractSyncItemEvent::lookUpDataSize()
{
    // Only the first colon splits: "a:b:c" gives DAO "a" and item "b:c". Without a colon the whole
    // id names the DAO and the item id is empty.
    const std::string::size_type colon = m_id.find(':');
    const std::string daoId = colon == std::string::npos ? m_id : m_id.substr(0, colon);
    const std::string itemId = colon == std::string::npos ? std::string() : m_id.substr(colon + 1);
    try {
        const std::shared_ptr<qx::filedao::AbstractFileDao> dao =
            std::dynamic_pointer_cast<qx::filedao::AbstractFileDao>(
                qx::app::DaoRegistry::getInstance().getDao(qx::dao::DaoId(daoId)));
        // The cast also gives null for a DAO of another kind, which leaves the size unknown.
        if (!dao)
            return;
        const std::shared_ptr<qx::filedao::File> file =
            std::dynamic_pointer_cast<qx::filedao::File>(dao->getItem(itemId));
        if (!file)
            return;
        // The flag is set last, so a getSize that throws leaves the size unknown. An empty file
        // counts as known, with size 0.
        m_dataSize = file->getSize();
        m_hasDataSize = true;
    } catch (const std::exception&) {
        // An identifier with a colon, or a file that cannot be loaded: no size.
    }
}

void AbstractSyncItemEvent::save(TiXmlElement& element) const
{
    using qx::tools::TiXmlTools;
    BasicEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "id", m_id);
    if (!m_deviceId.empty())
        TiXmlTools::AddElementSimpleElementValue(&element, "deviceId", m_deviceId);
    TiXmlTools::AddElementSimpleElementValue(&element, "status", getStatusStringEvent(m_status));
    TiXmlTools::AddElementSimpleElementValue(&element, "uri", m_uri);
    // Tests the flag rather than the number, so a known size of 0 is still written.
    if (m_hasDataSize)
        TiXmlTools::AddElementSimpleElementValue(&element, "dataSize", std::to_string(m_dataSize));
}

void AbstractSyncItemEvent::write(qx::events::EventWriter& writer) const
{
    writer.attribute("type", getType());
    writer.element("id", m_id);
    if (!m_deviceId.empty())
        writer.element("deviceId", m_deviceId);
    writer.element("status", getStatusStringEvent(m_status));
    writer.element("uri", m_uri);
    if (m_hasDataSize)
        writer.element("dataSize", std::to_string(m_dataSize));
}

} // namespace engine
} // namespace qx
