// The profile functions: list, read, create, update, open, delete, log off,
// change the password, choose the default, and find a configuration.

#include "api/Documents.h"
#include "api/EngineCommom.h"
#include "api/Export.h"
#include "api/ProfileDocuments.h"
#include "app/Application.h"
#include "app/IProfileDao.h"
#include "app/PathProvider.h"
#include "app/ProfileDao.h"
#include "app/ProfileInfo.h"
#include "coreres/CoreRes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <qxBackup.h>

#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <utility>
#include <vector>

using qx::app::Application;
using qx::tools::TiXmlTools;
namespace api = qx::api;
namespace fs = boost::filesystem;

namespace {

// The profile store, or an exception when the application has none yet, so callers use the result
// without a null test.
std::shared_ptr<qx::app::IProfileDao> store()
{
    const std::shared_ptr<qx::app::IProfileDao> dao = Application::getInstance().getProfileDao();
    if (!dao)
        throw std::runtime_error("call start before");
    return dao;
}

// The root "profile" of a profile document, or null.
TiXmlElement* profileRoot(TiXmlDocument& document, const std::wstring& xml)
{
    api::parseArgument(document, xml);
    TiXmlElement* root = document.RootElement();
    return root != nullptr && root->ValueStr() == "profile" ? root : nullptr;
}

// The names of "profile" elements within the root "profiles", trimmed, in
// document order.
std::vector<std::wstring> getProfileListFromXML(const std::wstring& xml)
{
    std::vector<std::wstring> names;
    TiXmlDocument document;
    api::parseArgument(document, xml);
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "profiles")
        return names;
    // Reads the form that qxBackup_ListProfilesExt writes, with the name as an attribute;
    // qxBackup_ListProfiles writes name elements, which this loop would not find. A profile
    // without the attribute adds an empty name.
    for (const TiXmlElement* profile = root->FirstChildElement("profile"); profile != nullptr;
         profile = profile->NextSiblingElement("profile"))
        names.push_back(boost::algorithm::trim_copy(
            qx::tools::widen(TiXmlTools::GetElementAttribute(profile, "name", "", false))));
    return names;
}

// Compares the names as checkProfileName returns them, so both sides pass through the same check.
// A name it refuses with invalid_argument equals nothing, not even itself; other exceptions go on
// to the caller.
bool sameProfileName(const std::wstring& a, const std::wstring& b)
{
    try {
        return qx::tools::isEqual(qx::app::ProfileDao::checkProfileName(a),
                                  qx::app::ProfileDao::checkProfileName(b));
    } catch (const std::invalid_argument&) {
        return false;
    }
}

} // namespace

QX_EXPORT const wchar_t* qxBackup_ListProfiles(void)
{
    static std::wstring answer;
    api::ExportShape shape;
    shape.traceName = "qxBackup_ListProfiles";
    shape.context = L" from ListProfiles";
    shape.ready = api::Ready::CheckWithContext;
    shape.keepChannel = true;
    return api::runExport(shape, [&]() -> const wchar_t* {
        try {
            const std::vector<std::wstring> names = Application::getInstance().listProfiles();
            // No profile is a normal answer, not an error. It comes without the XML declaration
            // that the longer form has.
            if (names.empty())
                return api::keep(answer, L"<profiles/>");
            TiXmlDocument document;
            api::declare(document);
            TiXmlElement* root = document.InsertEndChild(TiXmlElement("profiles"))->ToElement();
            for (const std::wstring& name : names)
                TiXmlTools::AddElementSimpleElementValue(root, "name", name);
            return api::keep(answer, api::print(document));
        } catch (const std::exception&) {
            api::setLastError(L"1", L"FATAL", L"Can't list profiles");
            throw;
        } catch (...) {
            api::setLastError(L"1", L"FATAL", L"Can't list profiles (...)");
            throw;
        }
    });
}

// Builds its list from the other exports: qxBackup_ListProfiles for the names, then
// qxBackup_ReadProfile for each one. Both report failure through the shared error channel, so the
// channel must be looked at after each call, before the result is used, and emptied when the loop
// goes on.
QX_EXPORT const wchar_t* qxBackup_ListProfilesExt(const wchar_t* hostId, bool allProfiles)
{
    static std::wstring answer;
    api::ExportShape shape;
    shape.context = L" from ListProfilesExt";
    shape.ready = api::Ready::CheckWithoutContext;
    // A bad argument (a null host) is answered as an error like everywhere
    // else, never as an empty list.
    shape.failureMessage = L"Can't list profiles";
    shape.keepChannel = true;
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The section opens here so that the work can write into it.
        qx::dbg::Log log("qxBackup_ListProfilesExt");
        std::wstring host = api::text(hostId);
        // An empty host stands for this computer, named by its system disk; a null one was already
        // refused by api::text.
        if (host.empty())
            host = qx::tools::FileSystemTools::getSystemDiskId();
        const std::wstring listed = qxBackup_ListProfiles();
        if (api::isErrorSet()) {
            log << "something bad in listing profiles";
            return nullptr;
        }
        std::vector<std::wstring> names;
        {
            TiXmlDocument document;
            api::parseArgument(document, listed);
            const TiXmlElement* root = document.RootElement();
            for (const TiXmlElement* name = root != nullptr && root->ValueStr() == "profiles"
                                                ? root->FirstChildElement("name")
                                                : nullptr;
                 name != nullptr; name = name->NextSiblingElement("name"))
                names.push_back(boost::algorithm::trim_copy(
                    TiXmlTools::GetElementSimpleValue(name, std::wstring(L"profileName"), false)));
        }
        // A profile that cannot be read is listed all the same, marked with
        // why ("damaged"), whichever computer it belongs to (that cannot be
        // read either): a damaged vault is never shown as no vault.
        struct Kept {
            // The name comes from the listing, not from the document, so it is known for a profile
            // that cannot be read too; damaged is empty for one that was read.
            std::wstring name;
            api::ProfileSummary summary;
            std::string damaged;
        };
        std::vector<Kept> kept;
        const std::shared_ptr<qx::app::IProfileDao> profiles = store();
        for (const std::wstring& name : names) {
            const std::wstring xml = qxBackup_ReadProfile(name.c_str());
            if (api::isErrorSet()) {
                log << "something bad in parsing the profile, read the next on";
                // Without this the next round would see the old error and take a good profile for
                // a bad one, and the finished list would end with an error set.
                qxBackup_ClearLastError();
                const qx::app::IProfileDao::Damage damage = profiles->damageOf(name);
                // A failed read for which the store knows no damage leaves the profile out of the
                // list.
                if (!damage.kind.empty())
                    kept.push_back(Kept{name, api::ProfileSummary(), damage.kind});
                continue;
            }
            TiXmlDocument document;
            const TiXmlElement* root = profileRoot(document, xml);
            if (root == nullptr)
                continue;
            const api::ProfileSummary summary = api::summarize(*root);
            // The host is searched for inside the property, not compared with it: host AB12 is
            // found in a property X-AB12-Y. allProfiles skips the test.
            if (allProfiles || summary.hostProperty.find(host) != std::wstring::npos)
                kept.push_back(Kept{name, summary, std::string()});
        }
        // These come from the store and not from the names above, and like damaged profiles they
        // bypass the host test.
        for (const std::wstring& name : profiles->listUnreadable())
            kept.push_back(Kept{name, api::ProfileSummary(), "permission"});
        // Brings readable, damaged and unreadable profiles into one order. It compares character
        // codes, so Work comes before home.
        std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.name < b.name; });
        TiXmlDocument document;
        api::declare(document);
        TiXmlElement* root = document.InsertEndChild(TiXmlElement("profiles"))->ToElement();
        for (const Kept& profile : kept) {
            TiXmlElement* element = TiXmlTools::AddChildElement(root, "profile");
            TiXmlTools::SetElementAttribute(element, "name", profile.name);
            // For a damaged profile these are the defaults of ProfileSummary, so false and empty
            // here say nothing about the real profile; the damaged attribute tells the two apart.
            TiXmlTools::SetElementAttribute(element, "isDefault", profile.summary.isDefault);
            TiXmlTools::SetElementAttribute(element, "doCrypt", profile.summary.doCrypt);
            TiXmlTools::SetElementAttribute(element, "recovery", profile.summary.recovery);
            if (!profile.damaged.empty())
                TiXmlTools::SetElementAttribute(element, "damaged", profile.damaged);
        }
        return api::keep(answer, api::print(document));
    });
}

QX_EXPORT const wchar_t* qxBackup_ReadProfile(const wchar_t* profileName)
{
    // One buffer for every read: a second call writes over the first text. The other exports here
    // therefore copy it into a string of their own before they read again.
    static std::wstring answer;
    api::ExportShape shape = api::refusingShape("qxBackup_ReadProfile", L" from ReadProfile",
                                                L"Profile doesn't exist (or bad xml)");
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring name = api::checkProfileName(api::optionalText(profileName));
        std::wstring document = qx::engineCommom::qxReadProfile(name);
        if (document.empty())
            throw api::Failed();
        return api::keep(answer, std::move(document));
    });
}

// Answers with one of four words: SUCCESS, EXISTING, DISK_FULL or FAILED. A bad name or a null
// password throws inside the try as well, so it comes out as a word and not as an error.
QX_EXPORT const wchar_t* qxBackup_CreateProfile(const wchar_t* profileName, const wchar_t* password,
                                                const wchar_t* passwordHint)
{
    static std::wstring answer;
    api::ExportShape shape;
    shape.context = L" from CreateProfile";
    shape.ready = api::Ready::CheckWithContext;
    shape.keepChannel = true;
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The section opens here so that the work can write into it.
        qx::dbg::Log log("qxBackup_CreateProfile");
        // Every outcome is a word; the channel is neither set nor emptied.
        try {
            const std::wstring name = api::checkProfileName(api::text(profileName));
            const std::wstring secret = api::text(password);
            const std::wstring hint = api::optionalText(passwordHint);
            if (Application::getInstance().createProfile(name, secret, hint))
                return api::keep(answer, L"SUCCESS");
            log << "Profile creation error";
            return api::keep(answer, L"EXISTING");
        } catch (const qx::tools::FileException& e) {
            log << "exception: " << e.what();
            // Only error code 28 gives DISK_FULL. This handler has to stand before the one for
            // std::exception, which could otherwise take the exception and answer FAILED for a
            // full disk too.
            return api::keep(answer, e.getErrorCode() == 28 ? L"DISK_FULL" : L"FAILED");
        } catch (const std::exception& e) {
            log << "exception: " << e.what();
        } catch (...) {
            log << "exception";
        }
        return api::keep(answer, L"FAILED");
    });
}

QX_EXPORT const wchar_t* qxBackup_UpdateCurrentProfile(const wchar_t* profileXml)
{
    api::ExportShape shape = api::refusingShape(
        "qxBackup_UpdateCurrentProfile", L" from UpdateCurrentProfile", L"UpdateCurrentProfile Bad config");
    return api::runExport(shape, [&]() -> const wchar_t* {
        if (!qx::engineCommom::qxUpdateCurrentProfile(api::text(profileXml)))
            throw api::Failed();
        return nullptr;
    });
}

// Works on the stored profile alone and does not touch an open one; qxBackup_SetDefaultProfile
// brings that one up to date in a separate step. The order is fixed: read the stored profile, give
// its keys to the document, load the document, check the name, write.
QX_EXPORT const wchar_t* qxBackup_UpdateUnloadedProfile(const wchar_t* profileName, const wchar_t* profileXml)
{
    api::ExportShape shape;
    shape.context = L" from UpdateUnloadedProfile";
    shape.message = L"[qxBackup_UpdateUnloadedProfile] Error";
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring name = api::checkProfileName(api::text(profileName));
        const std::wstring xml = api::text(profileXml);
        const std::shared_ptr<qx::app::IProfileDao> profiles = store();
        qx::app::Profile profile = profiles->read(name);
        TiXmlDocument document;
        TiXmlElement* root = profileRoot(document, xml);
        if (root == nullptr)
            throw api::Failed();
        // The document replaces the configuration, never the keys, and
        // never another profile's file.
        api::keepKeys(*root, profile);
        // Has to follow keepKeys, which takes the keys from this same object; loading first would
        // put the document's values in their place.
        profile.load(*root);
        // After the load getProfileName gives the name the document left in the profile. If it
        // differs from the requested one, the test stops before update and nothing is written.
        if (!sameProfileName(profile.getProfileName(), name) || !profiles->update(profile))
            throw api::Failed();
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_SetCurrentProfile(const wchar_t* profileName, const wchar_t* password)
{
    api::ExportShape shape;
    shape.context = L" from SetCurrentProfile";
    shape.message = L"Bad profile name";
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The section opens here so that the work can write into it.
        qx::dbg::Log log("qxBackup_SetCurrentProfile");
        try {
            const std::wstring name = api::checkProfileName(api::text(profileName));
            log << "profileName = " << name;
            const std::wstring secret = api::text(password);
            Application& application = Application::getInstance();
            const fs::path folder = qx::tools::narrowPath(store()->getProfilePath(name));
            // The data folder lies two levels above the profile's path: for /data/store/work it is
            // /data. It is set before the profile is opened.
            application.setDataPath(qx::tools::widenPath(folder.parent_path().parent_path().string()));
            application.getNewLogicalDrive();
            try {
                application.setCurrentProfile(name, secret);
            } catch (const std::exception& e) {
                // A profile that cannot be opened says why, with the path
                // a user may look at, instead of "Bad profile name".
                const qx::app::IProfileDao::Damage damage = store()->damageOf(name);
                // With no known damage the original exception goes on, and the shape's message,
                // Bad profile name, stays the answer.
                if (damage.kind.empty())
                    throw;
                log << "qxBackup_SetCurrentProfile Exception " << e.what();
                // The kind settings gives code 79 and the text on the settings file; every other
                // kind gives 13 and the text on the folder. Both end with the path on a line of
                // its own.
                const bool settings = damage.kind == "settings";
                api::setLastError(settings ? L"79" : L"13", L"ERROR",
                                  std::wstring(settings ? L"The profile's settings file is damaged"
                                                        : L"The profile's folder cannot be read") +
                                      L"\nPath1: " + damage.path);
                throw api::Failed();
            }
            return nullptr;
        } catch (const std::exception& e) {
            log << "qxBackup_SetCurrentProfile Exception " << e.what();
            throw;
        }
    });
}

QX_EXPORT const wchar_t* qxBackup_DeleteProfile(const wchar_t* profileName)
{
    api::ExportShape shape =
        api::refusingShape("qxBackup_DeleteProfile", L" from DeleteProfile", L"Can't delete profile");
    return api::runExport(shape, [&]() -> const wchar_t* {
        Application::getInstance().deleteProfile(api::checkProfileName(api::text(profileName)));
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_LogOffCurrentProfile(void)
{
    api::ExportShape shape = api::refusingShape("qxBackup_LogOffCurrentProfile",
                                                L" from LogOffcurrentProfile", L"Can't logoff profile");
    return api::runExport(shape, [&]() -> const wchar_t* {
        Application::getInstance().logOffCurrentProfile();
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_ChangeCurrentProfilePassword(const wchar_t* newPassword,
                                                               const wchar_t* newPasswordHint)
{
    api::ExportShape shape;
    shape.context = L" from ChangeCurrentProfilePassword";
    shape.code = L"0";
    shape.criticity = L"ERROR";
    shape.message = L"Failed to change the password of current profile";
    return api::runExport(shape, [&]() -> const wchar_t* {
        // Null is refused for both, whereas qxBackup_CreateProfile accepts a null hint. An empty
        // hint passes this function, an empty password does not.
        const std::wstring secret = api::text(newPassword);
        const std::wstring hint = api::text(newPasswordHint);
        // The application refuses an empty password and a profile without
        // password keys itself; both stay this function's failure.
        if (secret.empty())
            throw api::Failed();
        Application::getInstance().changeCurrentProfilePassword(secret, hint);
        return nullptr;
    });
}

// Moves the default flag to one profile: it takes the flag from the profiles of the same host,
// gives it to the chosen one and then brings the open profile into line. It works through the
// other exports, so the error channel is read after the calls and emptied where a failure may be
// passed over.
QX_EXPORT const wchar_t* qxBackup_SetDefaultProfile(const wchar_t* profileName)
{
    api::ExportShape shape;
    shape.context = L" from SetDefaultProfile";
    shape.keepChannel = true;
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring name = api::optionalText(profileName);
        // No name is accepted as nothing to do: the flags stay as they are and the answer is the
        // empty text.
        if (name.empty())
            return L"";
        // A name that cannot be read (a bad one included) ends here with
        // the reading's error.
        const std::wstring chosen = qxBackup_ReadProfile(name.c_str());
        if (api::isErrorSet())
            return nullptr;
        std::wstring host;
        {
            TiXmlDocument document;
            const TiXmlElement* root = profileRoot(document, chosen);
            if (root == nullptr)
                return nullptr;
            // A profile without the property gives an empty host, which qxBackup_ListProfilesExt
            // replaces with this computer's disk id.
            host = api::summarize(*root).hostProperty;
        }
        const std::vector<std::wstring> names = getProfileListFromXML(qxBackup_ListProfilesExt(host.c_str(), false));
        if (api::isErrorSet())
            return nullptr;
        // Every profile of the host loses the flag; one that cannot be
        // changed does not stop the others.
        for (const std::wstring& other : names) {
            const std::wstring xml = qxBackup_ReadProfile(other.c_str());
            // Damaged profiles are in the list too; when their read fails they are skipped. The
            // chosen profile may be among the names and then loses the flag as well, until it is
            // set below.
            if (!api::isErrorSet())
                qxBackup_UpdateUnloadedProfile(other.c_str(), api::setDefaultProfile(xml, false).c_str());
            qxBackup_ClearLastError();
        }
        // Read again, because the loop may have rewritten the file since the first read; the
        // earlier text would be out of date.
        const std::wstring xml = qxBackup_ReadProfile(name.c_str());
        if (api::isErrorSet())
            return nullptr;
        qxBackup_UpdateUnloadedProfile(name.c_str(), api::setDefaultProfile(xml, true).c_str());
        if (api::isErrorSet())
            return nullptr;

        // The open profile follows its file, so that its next save keeps
        // the flag.
        Application& application = Application::getInstance();
        const std::wstring current = application.getCurrentProfileName();
        if (!current.empty()) {
            const bool isChosen = sameProfileName(current, name);
            const bool isListed = std::any_of(names.begin(), names.end(), [&](const std::wstring& other) {
                return sameProfileName(current, other);
            });
            const qx::app::Profile open = application.getProfile();
            // Changes the open profile only if it takes part and its flag is wrong. Say B is open,
            // listed and default while A is chosen: isChosen is false and the flag true, so B is
            // updated to false. An open profile that is neither chosen nor listed is left alone.
            if ((isChosen || isListed) && open.getProfileInfo()->isDefault() != isChosen) {
                if (!qx::engineCommom::qxUpdateCurrentProfile(
                        api::setDefaultProfile(api::profileDocument(open), isChosen)))
                    throw std::runtime_error("the open profile did not take the flag");
            }
        }
        qxBackup_ClearLastError();
        return L"";
    });
}

// Gives three answers: true when an options file is found, false when the application path does
// not exist, and the empty text when that path exists but neither place holds the file.
QX_EXPORT const wchar_t* qxBackup_IsConfigFound(const wchar_t* dataFolder)
{
    api::ExportShape shape;
    shape.pending = api::Pending::Ignore;
    shape.code = L"0";
    shape.criticity = L"ERROR";
    shape.message = L"[qxBackup_IsConfigFound] Can't find config ";
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The section opens here so that the work can write into it.
        qx::dbg::Log log("qxBackup_IsConfigFound");
        try {
            const std::wstring data = api::optionalText(dataFolder);
            const fs::path dataPath = qx::tools::narrowPath(data);
            const fs::path appData = qx::coreres::CoreRes::getLocalizedPath(L"APP_DATA_PATH");
            const fs::path optionsName = qx::coreres::CoreRes::getLocalizedPath(L"APP_OPTIONS_PATH");
            // A null folder means the default application path; otherwise the same path is looked
            // for below the given folder. An empty text counts as given, not as null.
            const fs::path appPath = qx::tools::narrowPath(qx::app::PathProvider::completeAndNormalize(
                qx::tools::widenPath((dataFolder == nullptr ? appData : dataPath / appData).string())));
            if (!fs::exists(appPath)) {
                log << "appPath not found";
                return L"false";
            }
            if (fs::is_directory(appPath)) {
                for (fs::directory_iterator entry(appPath), end; entry != end; ++entry) {
                    // With an error code these tests do not throw: an entry that cannot be
                    // examined counts as no match and the search goes on to the next. Only the
                    // direct subfolders are looked into.
                    boost::system::error_code error;
                    if (fs::is_directory(entry->path(), error) && fs::exists(entry->path() / optionsName, error)) {
                        log << "appPath found";
                        return L"true";
                    }
                }
            }
            // The second place, the .qxData folder directly below the data folder. With a null
            // argument dataPath is empty, so absolute resolves the path against the current
            // directory.
            if (fs::exists(fs::absolute(dataPath / ".qxData" / optionsName))) {
                log << "appPath found";
                return L"true";
            }
            return L"";
        } catch (const std::exception& e) {
            api::setLastError(L"0", L"ERROR", L"[qxBackup_IsConfigFound] Exception : " + qx::tools::widen(e.what()));
            throw;
        }
    });
}
