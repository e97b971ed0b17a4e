#include "api/EngineCommom.h"

#include "api/Documents.h"
#include "api/ProfileDocuments.h"
#include "app/Application.h"
#include "app/EngineNeedUpdateEvent.h"
#include "app/Profile.h"
#include "app/ProfileVersionMismatchException.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "tools/Strings.h"

#include <tinyxml.h>

#include <list>
#include <stdexcept>
#include <memory>

namespace qx {
namespace engineCommom {

using app::Application;

void qxStart(const std::wstring& dataPath, const std::wstring& branding, const std::wstring& productId,
             const std::wstring& productVersion)
{
    // An empty data path would put the application folder below whatever
    // the working folder happens to be.
    if (dataPath.empty())
        throw std::invalid_argument("no data path");
    if (!branding.empty())
        coreres::CoreRes::setBranding(branding);
    Application::getInstance().start(dataPath, productId, productVersion);
}

void qxTearDown()
{
    if (!Application::asInstance())
        return;
    Application::getInstance().stop();
    Application::dispose();
}

namespace {

// The event written into a new "event" element, or null when it cannot be.
TiXmlElement* written(const events::IEvent& event, dbg::Log& log)
{
    std::unique_ptr<TiXmlElement> element(new TiXmlElement("event"));
    try {
        event.save(*element);
        return element.release();
    } catch (const std::exception& e) {
        log << "event " << event.getType() << " left out: " << e.what();
    } catch (...) {
        log << "event " << event.getType() << " left out";
    }
    return nullptr;
}

std::wstring eventsDocument(const std::list<std::shared_ptr<events::IEvent>>& taken, bool checkEach, dbg::Log& log)
{
    TiXmlDocument document;
    api::declare(document, false);
    TiXmlElement* root = document.InsertEndChild(TiXmlElement("events"))->ToElement();
    for (const std::shared_ptr<events::IEvent>& event : taken) {
        TiXmlElement* element = written(*event, log);
        if (element == nullptr)
            continue;
        if (checkEach) {
            try {
                api::print(*element);
            } catch (const std::exception&) {
                log << "event " << event->getType() << " left out: its text is not UTF-8";
                delete element;
                continue;
            }
        }
        root->LinkEndChild(element);
    }
    return api::print(document);
}

} // namespace

std::wstring qxGetEvents(unsigned long maxEvents)
{
    QX_LOG_FUNCTION(log);
    const std::list<std::shared_ptr<events::IEvent>> taken =
        Application::getInstance().getEventQueue()->pop(maxEvents);
    try {
        return eventsDocument(taken, false, log);
    } catch (const std::runtime_error&) {
        // Some event wrote text that is not UTF-8: find it, deliver the rest.
        return eventsDocument(taken, true, log);
    }
}

std::wstring qxReadProfile(const std::wstring& name)
{
    QX_LOG_FUNCTION(log);
    Application& application = Application::getInstance();
    const std::wstring wanted = name.empty() ? application.getCurrentProfileName() : name;
    try {
        return api::profileDocument(application.getProfile(wanted));
    } catch (const app::ProfileVersionMismatchException& e) {
        log << "qxReadProfile expcetion " << e.what();
        application.getEventQueue()->push(std::make_shared<app::EngineNeedUpdateEvent>());
    } catch (const std::exception& e) {
        log << "qxReadProfile expcetion " << e.what();
    }
    return std::wstring();
}

bool qxUpdateCurrentProfile(const std::wstring& profileXml)
{
    QX_LOG_FUNCTION(log);
    try {
        Application& application = Application::getInstance();
        const app::Profile current = application.getProfile();
        TiXmlDocument document;
        api::parseArgument(document, profileXml);
        log << "inConfig " << api::redacted(document) << " <" << current.getProfileName() << ">";
        app::Profile replacement(current.getTargetFactory(), current.getFilterFactory(), current.getProfileName(),
                                 current.getHostPropertiesFactory(), current.getPasswordManager(),
                                 current.getEdition());
        log << "New profile declared";
        TiXmlElement* root = document.RootElement();
        if (root == nullptr || root->ValueStr() != "profile")
            return false;
        api::keepKeys(*root, current);
        replacement.load(*root);
        if (replacement.getProfileName() != current.getProfileName()) {
            log << "UpdateCurrentProfile bad profile config";
            return false;
        }
        application.updateCurrentProfile(replacement);
        return true;
    } catch (const std::exception& e) {
        log << "exception: " << e.what();
        return false;
    }
}

} // namespace engineCommom
} // namespace qx
