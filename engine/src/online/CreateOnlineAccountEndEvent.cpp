/*
 * Writes the outcome of an account creation as XML: the status word first, then either the
 * attached account or the error details.
 */
#include "online/CreateOnlineAccountEndEvent.h"

#include "online/OnlineAccount.h"
#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

using tools::TiXmlTools;

CreateOnlineAccountEndEvent::CreateOnlineAccountEndEvent() : BasicEvent("create_online_account_end_event") {}

CreateOnlineAccountEndEvent::~CreateOnlineAccountEndEvent() = default;

void CreateOnlineAccountEndEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    const char* word = m_status == FAILED ? "FAILED" : m_status == SUCCESS ? "SUCCESS" : "UNKNOWN";
    TiXmlTools::AddElementSimpleElementValue(&element, "status", word);
    // An unknown status takes this branch too. The return keeps the error fields out, even when
    // they were set; without an account the status stands alone.
    if (m_status != FAILED) {
        if (m_account)
            m_account->save(element);
        return;
    }
    TiXmlTools::AddElementSimpleElementValue(&element, "errorCode", std::to_string(m_errorCode));
    TiXmlTools::AddElementSimpleElementValue(&element, "errorMessage", m_errorMessage);
}

} // namespace online
} // namespace qx
