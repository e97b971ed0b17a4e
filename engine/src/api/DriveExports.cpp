// The engine's view of the computer for the program: the drive list, the
// size and free space of a volume, the user's application data folder, and
// the user's and the computer's names. They call the file-system and system
// tools directly; only RescanPluggedDevices and the data path's capacity go
// through the engine application.

#include "api/Documents.h"
#include "api/Export.h"
#include "app/Application.h"
#include "dbg/Log.h"
#include "platform/VolumesEnv.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/SystemTools.h"

#include <qxBackup.h>

#include <boost/filesystem/operations.hpp>
#include <tinyxml.h>

#include <cstdint>
#include <stdexcept>
#include <string>

using qx::app::Application;
namespace api = qx::api;
namespace fs = boost::filesystem;

namespace {

// GetLocalDrives, RefreshLocalDrives and RescanPluggedDevices answer with
// the same document, in one buffer.
std::wstring& drivesAnswer()
{
    static std::wstring answer;
    return answer;
}

// <drives> with one <drive> per listed drive, in list order.
const wchar_t* drivesDocument(qx::dbg::Log& log)
{
    try {
        TiXmlDocument document;
        api::declare(document);
        TiXmlElement* root = document.InsertEndChild(TiXmlElement("drives"))->ToElement();
        for (const qx::tools::LogicalDrive& drive : qx::tools::FileSystemTools::getDriveNodes()) {
            TiXmlElement element("drive");
            if (qx::tools::FileSystemTools::addElementDriveInfo(element, drive))
                root->InsertEndChild(element);
        }
        return api::keep(drivesAnswer(), api::print(document));
    } catch (const std::exception& e) {
        log << "exception :" << e.what();
        throw;
    }
}

// The drive list's exports that do something first: a failure outside the
// standard family is reported by their own message.
template <class Step> const wchar_t* drivesAfter(const char* name, const wchar_t* otherFailure, Step&& step)
{
    api::ExportShape shape;
    shape.pending = api::Pending::Ignore;
    shape.message = L"Cant start qxBackup_GetLocalDrives";
    return api::runExport(shape, [&]() -> const wchar_t* {
        qx::dbg::Log log(name);
        try {
            step();
            return drivesDocument(log);
        } catch (const std::exception& e) {
            log << "exception :" << e.what();
            throw;
        } catch (...) {
            api::setLastError(L"1", L"FATAL", otherFailure);
            throw;
        }
    });
}

// The folder itself, or its nearest ancestor that exists: a folder that is
// about to be made lies on the volume of the folder that will hold it.
std::string nearestExisting(const std::wstring& path)
{
    fs::path at = qx::tools::narrowPath(path);
    if (at.is_relative())
        at = fs::absolute(at);
    boost::system::error_code error;
    while (!at.empty() && !fs::exists(at, error))
        at = at.parent_path();
    if (at.empty())
        throw std::invalid_argument("no folder to measure");
    return at.string();
}

} // namespace

QX_EXPORT const wchar_t* qxBackup_GetLocalDrives(void)
{
    return drivesAfter("qxBackup_GetLocalDrives", L"Cant start qxBackup_GetLocalDrives", [] {});
}

QX_EXPORT const wchar_t* qxBackup_RefreshLocalDrives(void)
{
    return drivesAfter("qxBackup_RefreshLocalDrives", L"Error in qxBackup_RefreshLocalDrives",
                       [] { qx::tools::FileSystemTools::refreshLogicalDrives(); });
}

QX_EXPORT const wchar_t* qxBackup_RescanPluggedDevices(void)
{
    return drivesAfter("qxBackup_RescanPluggedDevices", L"Error in qxBackup_RescanPluggedDevices",
                       [] { Application::getInstance().rescanPluggedDevices(); });
}

QX_EXPORT const wchar_t* qxBackup_GetDeviceCapacity(const wchar_t* path)
{
    static std::wstring answer;
    api::ExportShape shape =
        api::refusingShape("qxBackup_GetDeviceCapacity", L" from GetDeviceCapacity",
                           L"[qxBackup_GetDeviceCapacity] Can't get Device capacity", L"0", L"ERROR");
    return api::runExport(shape, [&]() -> const wchar_t* {
        try {
            std::wstring measured = api::optionalText(path);
            if (path == nullptr) {
                // Only an engine that exists has a data path; none is made for this.
                if (!Application::asInstance())
                    throw std::logic_error("no engine application, so no data path");
                measured = Application::getInstance().getDataPath();
            }
            if (measured.empty())
                throw std::invalid_argument("no path to measure");
            std::uint64_t capacity = 0, available = 0;
            const int error = qx::platform::VolumesEnv::volumes()->space(nearestExisting(measured), capacity,
                                                                         available);
            if (error != 0)
                throw std::runtime_error("the volume cannot be measured (errno " + std::to_string(error) + ")");
            TiXmlDocument document;
            api::declare(document);
            TiXmlElement* root = document.InsertEndChild(TiXmlElement("engine"))->ToElement();
            TiXmlElement device("device");
            device.SetAttribute("capacity", std::to_string(capacity / 1048576));
            device.SetAttribute("free", std::to_string(available / 1048576));
            root->InsertEndChild(device);
            return api::keep(answer, api::print(document));
        } catch (const std::exception& e) {
            qx::dbg::Log log("qxBackup_GetDeviceCapacity");
            log << "exception : " << e.what();
            throw;
        }
    });
}

QX_EXPORT const wchar_t* qxBackup_GetUserAppDataPath(void)
{
    static std::wstring answer;
    api::ExportShape shape;
    shape.traceName = "qxBackup_GetUserAppDataPath";
    shape.context = L" from GetUserAppDataPath";
    shape.failureMessage = L"[qxBackup_GetUserAppDataPath] Can't get user application data path";
    shape.code = L"0";
    shape.criticity = L"ERROR";
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring folder = qx::tools::SystemTools::getUserAppDataPath();
        if (folder.empty())
            throw std::runtime_error("no application data folder");
        return api::keep(answer, folder);
    });
}

QX_EXPORT const wchar_t* qxBackup_GetLogonUserName(void)
{
    static std::wstring answer;
    api::ExportShape shape = api::refusingShape("qxBackup_GetLogonUserName", L" from GetLogonUserName",
                                                L"[qxBackup_GetLogonUserName] Error");
    return api::runExport(shape,
                          [&]() -> const wchar_t* { return api::keep(answer, qx::tools::SystemTools::getLogonUserName()); });
}

QX_EXPORT const wchar_t* qxBackup_GetComputerName(void)
{
    static std::wstring answer;
    api::ExportShape shape = api::refusingShape("qxBackup_GetComputerName", L" from GetComputerName",
                                                L"[qxBackup_GetComputerName] Error");
    return api::runExport(shape,
                          [&]() -> const wchar_t* { return api::keep(answer, qx::tools::SystemTools::getComputerName()); });
}
