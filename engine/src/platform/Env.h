#pragma once
// The platform services the engine uses, one per concern. By default they
// are the Linux implementations; a test replaces one with its own (a fake
// launcher, an identity source that answers bad bytes) and restores the
// default by setting nullptr, or with Env::Scoped.
//
// Any thread may call; the services are swapped under one mutex and handed
// out as shared pointers, so a replaced service lives on while in use.

#include <memory>

namespace qx {
namespace platform {

class FileSystem;
class Processes;
class Launcher;
class UserInfo;
class HostIdentitySource;
class ApplicationLocation;
class ProxyResolver;
class LoginItems;
class FileSystemEvents;
class NetworkStatus;

class Env {
public:
    static std::shared_ptr<FileSystem> fileSystem();
    static std::shared_ptr<Processes> processes();
    static std::shared_ptr<Launcher> launcher();
    static std::shared_ptr<UserInfo> userInfo();
    static std::shared_ptr<HostIdentitySource> hostIdentitySource();
    static std::shared_ptr<ApplicationLocation> applicationLocation();
    static std::shared_ptr<ProxyResolver> proxyResolver();
    static std::shared_ptr<LoginItems> loginItems();
    static std::shared_ptr<FileSystemEvents> fileSystemEvents();
    static std::shared_ptr<NetworkStatus> networkStatus();

    static void set(std::shared_ptr<FileSystem> service);
    static void set(std::shared_ptr<Processes> service);
    static void set(std::shared_ptr<Launcher> service);
    static void set(std::shared_ptr<UserInfo> service);
    static void set(std::shared_ptr<HostIdentitySource> service);
    static void set(std::shared_ptr<ApplicationLocation> service);
    static void set(std::shared_ptr<ProxyResolver> service);
    static void set(std::shared_ptr<LoginItems> service);
    static void set(std::shared_ptr<FileSystemEvents> service);
    static void set(std::shared_ptr<NetworkStatus> service);

    // Replaces one service for the lifetime of the object.
    template <class T> class Scoped {
    public:
        explicit Scoped(std::shared_ptr<T> service) { Env::set(std::move(service)); }
        ~Scoped() { Env::set(std::shared_ptr<T>()); }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;
    };
};

} // namespace platform
} // namespace qx
