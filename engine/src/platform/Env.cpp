#include "platform/Env.h"

#include "platform/linux/LibproxyResolver.h"
#include "platform/linux/LinuxApplicationLocation.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxHostIdentitySource.h"
#include "platform/linux/LinuxLauncher.h"
#include "platform/linux/LinuxProcesses.h"
#include "platform/linux/LinuxUserInfo.h"
#include "platform/linux/InotifyEvents.h"
#include "platform/linux/RtnetlinkNetworkStatus.h"
#include "platform/linux/XdgLoginItems.h"

#include <mutex>

namespace qx {
namespace platform {

namespace {

std::mutex& envMutex()
{
    static std::mutex m;
    return m;
}

template <class T, class Default> std::shared_ptr<T> obtain(std::shared_ptr<T>& slot)
{
    std::lock_guard<std::mutex> lock(envMutex());
    if (!slot)
        slot = std::make_shared<Default>();
    return slot;
}

template <class T> void put(std::shared_ptr<T>& slot, std::shared_ptr<T> service)
{
    std::lock_guard<std::mutex> lock(envMutex());
    slot = std::move(service); // empty: the default is made again on next use
}

std::shared_ptr<FileSystem> s_fileSystem;
std::shared_ptr<Processes> s_processes;
std::shared_ptr<Launcher> s_launcher;
std::shared_ptr<UserInfo> s_userInfo;
std::shared_ptr<HostIdentitySource> s_hostIdentitySource;
std::shared_ptr<ApplicationLocation> s_applicationLocation;
std::shared_ptr<ProxyResolver> s_proxyResolver;
std::shared_ptr<LoginItems> s_loginItems;
std::shared_ptr<FileSystemEvents> s_fileSystemEvents;
std::shared_ptr<NetworkStatus> s_networkStatus;

} // namespace

std::shared_ptr<FileSystem> Env::fileSystem() { return obtain<FileSystem, LinuxFileSystem>(s_fileSystem); }
std::shared_ptr<Processes> Env::processes() { return obtain<Processes, LinuxProcesses>(s_processes); }
std::shared_ptr<Launcher> Env::launcher() { return obtain<Launcher, LinuxLauncher>(s_launcher); }
std::shared_ptr<UserInfo> Env::userInfo() { return obtain<UserInfo, LinuxUserInfo>(s_userInfo); }
std::shared_ptr<HostIdentitySource> Env::hostIdentitySource()
{
    return obtain<HostIdentitySource, LinuxHostIdentitySource>(s_hostIdentitySource);
}
std::shared_ptr<ApplicationLocation> Env::applicationLocation()
{
    return obtain<ApplicationLocation, LinuxApplicationLocation>(s_applicationLocation);
}
std::shared_ptr<ProxyResolver> Env::proxyResolver()
{
    return obtain<ProxyResolver, LibproxyResolver>(s_proxyResolver);
}
std::shared_ptr<LoginItems> Env::loginItems() { return obtain<LoginItems, XdgLoginItems>(s_loginItems); }
std::shared_ptr<FileSystemEvents> Env::fileSystemEvents()
{
    return obtain<FileSystemEvents, InotifyEvents>(s_fileSystemEvents);
}

std::shared_ptr<NetworkStatus> Env::networkStatus()
{
    return obtain<NetworkStatus, RtnetlinkNetworkStatus>(s_networkStatus);
}

void Env::set(std::shared_ptr<FileSystem> service) { put(s_fileSystem, std::move(service)); }
void Env::set(std::shared_ptr<Processes> service) { put(s_processes, std::move(service)); }
void Env::set(std::shared_ptr<Launcher> service) { put(s_launcher, std::move(service)); }
void Env::set(std::shared_ptr<UserInfo> service) { put(s_userInfo, std::move(service)); }
void Env::set(std::shared_ptr<HostIdentitySource> service) { put(s_hostIdentitySource, std::move(service)); }
void Env::set(std::shared_ptr<ApplicationLocation> service) { put(s_applicationLocation, std::move(service)); }
void Env::set(std::shared_ptr<ProxyResolver> service) { put(s_proxyResolver, std::move(service)); }
void Env::set(std::shared_ptr<LoginItems> service) { put(s_loginItems, std::move(service)); }
void Env::set(std::shared_ptr<FileSystemEvents> service) { put(s_fileSystemEvents, std::move(service)); }
void Env::set(std::shared_ptr<NetworkStatus> service) { put(s_networkStatus, std::move(service)); }

} // namespace platform
} // namespace qx
