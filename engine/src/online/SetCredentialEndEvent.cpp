/*
 * Reports how a login with new credentials ended: save writes the status as a word and, when a
 * profile is set, the whole profile below it.
 */
#include "online/SetCredentialEndEvent.h"

#include "app/Profile.h"
#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

using tools::TiXmlTools;

SetCredentialEndEvent::SetCredentialEndEvent() : BasicEvent("online_set_credential_end_event") {}

SetCredentialEndEvent::~SetCredentialEndEvent() = default;

std::string SetCredentialEndEvent::statusWord(Status status)
{
    switch (status) {
    case FAILED:
        return "FAILED";
    case SUCCESS:
        return "SUCCESS";
    case ACCOUNT_EXPIRED:
        return "ACCOUNT_EXPIRED";
    case ACCOUNT_FULL:
        return "ACCOUNT_FULL";
    case INVALID_PWD:
        return "INVALID_PWD";
    case NO_EXIST:
        return "NO_EXIST";
    case USED:
        return "USED";
    case SERVER_UNREACHEABLE:
        return "SERVER_UNREACHEABLE";
    case WAITING_FOR_SLA:
        return "WAITING_FOR_SLA";
    }
    // The switch has no default; a value that matches none of its cases ends here.
    return "UNKNOWN";
}

void SetCredentialEndEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "status", statusWord(m_status));
    // Without a profile the "profile" child is left out altogether, not written empty. Otherwise
    // the profile writes itself into the new child.
    if (m_profile)
        m_profile->save(*TiXmlTools::AddChildElement(&element, "profile"));
}

} // namespace online
} // namespace qx
