#include "app/DeleteProfileAction.h"

#include "app/DeleteProfileBeginEvent.h"
#include "app/DeleteProfileErrorEvent.h"
#include "app/IProfileDao.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "tools/Strings.h"

#include <stdexcept>

namespace qx {
namespace app {

DeleteProfileAction::DeleteProfileAction(const std::wstring& name, const std::shared_ptr<IProfileDao>& profileDao,
                                         const std::shared_ptr<events::EventQueue>& eventQueue, IsOpen isOpen)
    : m_profileDao(profileDao), m_name(name), m_eventQueue(eventQueue), m_isOpen(std::move(isOpen))
{
}

DeleteProfileAction::~DeleteProfileAction() = default;

void DeleteProfileAction::execute()
{
    QX_LOG_FUNCTION(log);
    m_eventQueue->push(std::make_shared<DeleteProfileBeginEvent>());
    try {
        if (!m_profileDao)
            throw std::logic_error("No profile store");
        // Removing the open profile's folder would pull its backup and its
        // keys from under the engine, which goes on using them.
        if (m_isOpen && m_isOpen(m_name))
            throw std::runtime_error("The profile is open");
        // Asked before the trace line: the line holds the trace's lock.
        const std::wstring folder = m_profileDao->getProfilePath(m_name);
        log << "remove profile " << tools::narrow(m_name) << " in folder " << tools::narrow(folder);
        m_profileDao->remove(m_name);
        notifyObservers(std::make_shared<DeleteProfileEndEvent>(m_name));
    } catch (const std::exception& e) {
        log << "failed to remove folder (exception: " << e.what() << ")";
        m_eventQueue->push(std::make_shared<DeleteProfileErrorEvent>(m_name, tools::widen(e.what())));
    }
}

} // namespace app
} // namespace qx
