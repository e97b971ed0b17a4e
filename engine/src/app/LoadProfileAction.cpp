/*
 * Reads a profile file, opens its master key and tells the observers the outcome as a
 * LoadProfileEvent. The load step turns failures into a status paired with the profile the action
 * was given; only success carries the newly read one. When the observers reject a loaded profile,
 * they are notified again with a failed status. A separate function maps a status to the event
 * meant for the GUI program.
 */
#include "app/LoadProfileAction.h"

#include "app/EngineNeedUpdateEvent.h"
#include "app/PasswordManager.h"
#include "app/ProfileInfo.h"
#include "app/ProfileVersionMismatchException.h"
#include "app/WrongPasswordEvent.h"
#include "dbg/Log.h"
#include "options/Options.h"
#include "tools/FileSystemTools.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace app {

std::shared_ptr<events::IEvent> makeProfileLoadingErrorEvent(int status)
{
    switch (status) {
    case LoadProfileEvent::VERSION_MISMATCH:
        return std::make_shared<EngineNeedUpdateEvent>();
    case LoadProfileEvent::WRONG_PASSWORD:
        return std::make_shared<WrongPasswordEvent>();
    case LoadProfileEvent::LOAD_FAILED:
    case LoadProfileEvent::BAD_PROFILE_FILE:
        return std::make_shared<events::BasicEvent>("Options_File_Missing");
    // LOADED and any unlisted status have no error event, so callers must expect an empty pointer.
    default:
        return std::shared_ptr<events::IEvent>();
    }
}

LoadProfileAction::LoadProfileAction(const Profile& profile, const std::wstring& optionsPath,
                                     const std::shared_ptr<PasswordManager>& passwordManager)
    : m_optionsPath(optionsPath), m_profile(profile), m_passwordManager(passwordManager)
{
}

LoadProfileAction::~LoadProfileAction() = default;

std::shared_ptr<LoadProfileEvent> LoadProfileAction::load() const
{
    QX_LOG_FUNCTION(log);
    const auto outcome = [this](LoadProfileEvent::Status status) {
        return std::make_shared<LoadProfileEvent>(m_profile, status);
    };
    TiXmlDocument document;
    try {
        std::string bytes;
        // A read failure is only logged here. With no bytes there is no root element, so the
        // result is still BAD_PROFILE_FILE.
        try {
            tools::FileSystemTools::getFileContent(m_optionsPath, bytes);
        } catch (const std::exception& e) {
            log << "the profile file cannot be read: " << e.what();
        }
        tools::TiXmlTools::parseText(document, bytes);
    } catch (const std::exception& e) {
        log << e.what();
        return outcome(LoadProfileEvent::BAD_PROFILE_FILE);
    }
    const TiXmlElement* root = document.RootElement();
    // The null test must come before the other uses of root, because a document without elements
    // has none.
    if (document.Error() || root == nullptr || root->ValueStr() != "profile" ||
        root->FirstChildElement("profileinfo") == nullptr)
        return outcome(LoadProfileEvent::BAD_PROFILE_FILE);

    try {
        const auto options = m_profile.getConfig();
        // Read into a separate object, so every failure below can still answer with m_profile
        // instead of a half-read profile.
        Profile loaded(options->getTargetFactory(), options->getFilterFactory(), L"default",
                       m_profile.getHostPropertiesFactory(), m_passwordManager, m_profile.getEdition());
        loaded.load(*root, true);
        const ProfileInfo& info = *loaded.getProfileInfo();
        bool opened;
        // With a password manager, its attempt at the encrypted master key decides. Without one,
        // only an unencrypted profile opens: getDoCrypt() being true gives WRONG_PASSWORD although
        // no password was tried.
        if (m_passwordManager)
            opened = m_passwordManager->loadEncryptedMasterKey(info.getControl(), info.getControlTest(),
                                                               info.getKeyDerivation());
        else
            opened = !info.getDoCrypt();
        if (!opened)
            return outcome(LoadProfileEvent::WRONG_PASSWORD);
        return std::make_shared<LoadProfileEvent>(loaded, LoadProfileEvent::LOADED);
    } catch (const ProfileVersionMismatchException& e) {
        // Handlers are tried in order, so this one stays ahead of the general one to keep its own
        // status.
        log << e.what();
        return outcome(LoadProfileEvent::VERSION_MISMATCH);
    } catch (const std::exception& e) {
        log << e.what();
        return outcome(LoadProfileEvent::LOAD_FAILED);
    }
}

void LoadProfileAction::execute()
{
    QX_LOG_FUNCTION(log);
    std::shared_ptr<LoadProfileEvent> event;
    try {
        event = load();
    } catch (const std::exception&) {
        // Catches what escapes load, for instance from building an outcome, so that the observers
        // still get an event.
        event = std::make_shared<LoadProfileEvent>(m_profile, LoadProfileEvent::LOAD_FAILED);
    }
    // Failures are notified outside the try block below, so an exception from an observer goes to
    // the caller and no second event follows.
    if (event->getStatus() != LoadProfileEvent::LOADED) {
        notifyObservers(event);
        return;
    }
    try {
        notifyObservers(event);
    } catch (const std::exception& e) {
        // Making the loaded profile current failed: the observers hear a
        // failed loading, so the GUI program gets its answer
        // ("Options_File_Missing"). What they throw now goes to the worker.
        log << "the loaded profile was not taken: " << e.what();
        notifyObservers(std::make_shared<LoadProfileEvent>(m_profile, LoadProfileEvent::LOAD_FAILED));
    }
}

} // namespace app
} // namespace qx
