// The functions of the desktop editions (qxBackupDesktop_): the engine set
// up with the catalogue of desktop profiles as its profile store, and the
// work on that catalogue: the profiles listed with their availability,
// destination and default mark, the default chosen, the open profile moved
// to another folder, and folders or drives scanned for profiles.
//
// None of them needs a started engine; the store is asked of the engine
// application and must be the desktop one. Every failure is code "1",
// criticity "FATAL".

#include "api/Documents.h"
#include "api/Export.h"
#include "app/Application.h"
#include "app/actions/ScanDriveAction.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "desktop/profile/DesktopProfileProxyDao.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <tinyxml.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <string>

using qx::app::Application;
using qx::desktop::profile::DesktopProfileProxyDao;
namespace api = qx::api;

namespace {

// The engine application's profile store when it is the desktop one, or
// null.
std::shared_ptr<DesktopProfileProxyDao> desktopStore()
{
    return std::dynamic_pointer_cast<DesktopProfileProxyDao>(Application::getInstance().getProfileDao());
}

struct NotDesktop : std::logic_error {
    NotDesktop() : std::logic_error("Dao is not desktop dao") {}
};

// Stores the error; the export's refusal then answers it with its context.
void storeForRefusal(const wchar_t* message)
{
    api::setLastError(L"1", L"FATAL", message);
}

// The paths of the drives of a drive list document, in order ("undef" for
// a drive without one); none without <drives>.
std::list<std::wstring> drivePaths(const std::wstring& drives)
{
    std::list<std::wstring> paths;
    TiXmlDocument document;
    api::parseArgument(document, drives);
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "drives")
        return paths;
    for (const TiXmlElement* drive = root->FirstChildElement("drive"); drive != nullptr;
         drive = drive->NextSiblingElement("drive")) {
        const char* path = drive->Attribute("path");
        paths.push_back(qx::tools::widen(path != nullptr ? path : "undef"));
    }
    return paths;
}

} // namespace

QX_EXPORT const wchar_t* qxBackupDesktop_Setup(void)
{
    try {
        // Before the engine starts: the start builds the store the alias names.
        qx::coreres::CoreRes::setMetaTag(L"APPALIAS", L"DESKTOP");
    } catch (...) {
        // qxBackup_Setup's answer stands alone; the start then finds the
        // folder store, which the listing reports.
    }
    return qxBackup_Setup(L"2");
}

QX_EXPORT const wchar_t* qxBackupDesktop_ListProfiles(void)
{
    static std::wstring answer;
    const api::ExportShape shape =
        api::refusingShape("qxBackupDesktop_ListProfiles", L" from ListProfiles", nullptr);
    return api::runExport(shape, [&]() -> const wchar_t* {
        qx::dbg::Log log("list");
        const std::shared_ptr<DesktopProfileProxyDao> store = desktopStore();
        if (!store) {
            api::setLastError(L"1", L"FATAL", L"Dao is not desktop dao");
            throw NotDesktop();
        }
        try {
            log << "qxBackupDesktop_ListProfiles profile list size  : " << store->list().size();
            // A catalogue without default lists every profile as not the
            // default: the program needs the list to choose one.
            const TiXmlElement profiles = qx::app::actions::ScanDriveAction::profilesOf(*store);
            if (profiles.FirstChildElement("name") == nullptr)
                return api::keep(answer, L"<profiles/>");
            TiXmlDocument document;
            api::declare(document);
            document.InsertEndChild(profiles);
            return api::keep(answer, api::print(document));
        } catch (const std::exception& e) {
            log << "qxBackupDesktop_ListProfiles exception : " << e.what();
            api::setLastError(L"1", L"FATAL", L"Can't list desktop profiles");
            throw;
        } catch (...) {
            api::setLastError(L"1", L"FATAL", L"Can't list desktop profiles");
            throw;
        }
    });
}

QX_EXPORT const wchar_t* qxBackupDesktop_SetDefaultProfile(const wchar_t* profileName)
{
    static const wchar_t* const kContext = L" from Desktop_SetDefaultProfile";
    static const wchar_t* const kUnknown = L"Profile doesn't exist in DB";
    qx::dbg::Log log("qxBackupDesktop_SetDefaultProfile");
    try {
        if (profileName != nullptr && profileName[0] == L'\0') {
            log << "profileName = ";
            storeForRefusal(kUnknown);
        }
    } catch (...) {
        return api::refuse(kContext);
    }
    api::ExportShape shape;
    shape.context = kContext;
    // Success leaves the channel as the refusal check found it: empty.
    shape.keepChannel = true;
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::shared_ptr<DesktopProfileProxyDao> store = desktopStore();
        if (!store) {
            api::setLastError(L"1", L"FATAL", L"Dao is not desktop dao");
            throw NotDesktop();
        }
        std::wstring name;
        try {
            name = api::checkProfileName(api::text(profileName));
        } catch (const api::BadArgument&) {
            api::setLastError(L"1", L"FATAL", kUnknown);
            throw;
        }
        log << "profileName = " << name;
        try {
            // The old mark goes and the new one comes in one transaction.
            store->setDefaultProfile(name);
        } catch (const std::invalid_argument& e) {
            log << "exception: " << e.what();
            api::setLastError(L"1", L"FATAL", kUnknown);
            throw;
        } catch (const std::exception& e) {
            log << "exception: " << e.what();
            api::setLastError(L"1", L"FATAL", L"Sql error");
            throw;
        }
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackupDesktop_MoveCurrentProfile(const wchar_t* destination)
{
    static const wchar_t* const kContext = L" from MoveCurrentProfile";
    qx::dbg::Log log("qxBackupDesktop_MoveCurrentProfile");
    try {
        if (Application::getInstance().getCurrentProfileName().empty())
            storeForRefusal(L"Can't move empty profile name");
    } catch (...) {
        return api::refuse(kContext);
    }
    api::ExportShape shape;
    shape.context = kContext;
    // Whatever else fails (the store, the copy, the argument) is reported
    // as one error: the program offers another destination.
    shape.failureMessage = L"Can't access backup destination";
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring folder = api::text(destination);
        log << "destination = " << folder;
        try {
            Application::getInstance().moveCurrentDesktopProfile(folder);
        } catch (const std::exception& e) {
            log << "exception: " << e.what();
            throw;
        }
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackupDesktop_ScanDevices(const wchar_t* folder)
{
    api::ExportShape shape =
        api::refusingShape("qxBackupDesktop_ScanDevices", L" from Desktop_ScanDevices", nullptr);
    shape.failureMessage = L"Can't access backup destination";
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring given = api::text(folder);
        const bool pathGiven = !given.empty();
        std::list<std::wstring> paths;
        if (pathGiven)
            paths.push_back(given);
        else
            paths = drivePaths(qxBackup_RefreshLocalDrives());
        qx::dbg::Log log("scan");
        log << "paths: " << paths.size() << (pathGiven ? " (given)" : " (drives)");
        Application::getInstance().scanDevices(paths, pathGiven);
        return nullptr;
    });
}
