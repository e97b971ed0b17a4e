/*
 * Records the outcome for one item, with the size of its file when that can be had. One
 * constructor looks the size up on the disk, the other is given it; save() writes what was
 * recorded, and m_hasDataSize decides whether "dataSize" appears.
 */
#include "events/basicfs/FsEvent.h"

#include "tools/TiXmlTools.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>
#include <string>
#include <tinyxml.h>

namespace qx {
namespace events {
namespace basicfs {

FsEvent::FsEvent(const std::string& id, int status, const std::string& uri)
    : BasicEvent("fs_event"), m_id(id), m_status(status), m_uri(uri)
{
    if (m_status == COPYING || m_uri.empty())
        return;
    try {
        boost::system::error_code error;
        const boost::filesystem::path file(m_uri);
        // With an error code given, a missing file gives false instead of an exception.
        if (!boost::filesystem::is_regular_file(file, error) || error)
            return;
        const std::uintmax_t size = boost::filesystem::file_size(file, error);
        if (error)
            return;
        m_dataSize = static_cast<std::uint64_t>(size);
        // Set only after a successful lookup, which tells an empty file (size 0, written as "0")
        // from no size.
        m_hasDataSize = true;
    } catch (const std::exception&) {
        // No size: the event is sent without it.
    }
}

FsEvent::FsEvent(const std::string& id, int status, const std::string& uri, std::uint64_t size)
    : BasicEvent("fs_event"), m_id(id), m_status(status), m_uri(uri), m_hasDataSize(true), m_dataSize(size)
{
}

FsEvent::~FsEvent() = default;

std::string FsEvent::getStatusString(int status)
{
    static const char* const words[] = {"COPYING", "FOLDER_NOP", "FILE_OVERWRITE", "FILE_NOT_FOUND",
                                        "DELETED", "COPIED",     "NOT_COPIED",     "NOT_COPIED_WRITE_ERROR",
                                        "NOT_COPIED_FULL"};
    // The words stand in the order of the Status values: 5 gives "COPIED", while -1 and 9 are
    // stopped here before they index the array.
    if (status < 0 || status >= static_cast<int>(sizeof(words) / sizeof(words[0])))
        return "UNKNOWN";
    return words[status];
}

void FsEvent::save(TiXmlElement& element) const
{
    using qx::tools::TiXmlTools;
    BasicEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "id", m_id);
    TiXmlTools::AddElementSimpleElementValue(&element, "status", getStatusString(m_status));
    TiXmlTools::AddElementSimpleElementValue(&element, "uri", m_uri);
    if (m_hasDataSize)
        TiXmlTools::AddElementSimpleElementValue(&element, "dataSize", std::to_string(m_dataSize));
}

} // namespace basicfs
} // namespace events
} // namespace qx
