/*
 * Writes the profile into a member element on construction; save then adds a copy of it after the
 * base event's own part.
 */
#include "app/ProfileLoadedEvent.h"

#include "app/Profile.h"

namespace qx {
namespace app {

ProfileLoadedEvent::ProfileLoadedEvent(const Profile& profile)
    : BasicEvent("profile_loaded"), m_profile("profile")
{
    profile.save(m_profile);
}

ProfileLoadedEvent::~ProfileLoadedEvent() = default;

void ProfileLoadedEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    element.InsertEndChild(m_profile);
}

} // namespace app
} // namespace qx
