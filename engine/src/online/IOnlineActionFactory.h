#pragma once
// What the engine may ask of an online storage provider: the actions that
// log in, create an account, give the web links and read the account's
// space, the online backup, the file driver of the remote storage and the
// online DAO. The application object makes one factory (and a new one
// after a change of the proxy settings).
//
// Calling order: newOnlineLoginAction must have been called once on a
// factory before newFileDriver, getDao or newOnlineBackupAction, which log
// in again on the caller's thread before they build anything
// (std::logic_error otherwise, nothing sent). The others may be called at
// any time and send nothing.
//
// Threads: any; see the provider's factory for what it guards.

#include <boost/filesystem/path.hpp>

#include <list>
#include <memory>
#include <string>

namespace qx {
namespace actions {
class IAction;
}
namespace drivers {
class IFileDriver;
}
namespace filedao {
class IFileDao;
}
namespace options {
class SyncRule;
}

namespace online {

class IGetOnlineAccountSpaceAction;
class IGetOnlineUrlsAction;
class IOnlineBackupAction;
class IOnlineLoginAction;

class IOnlineActionFactory {
  public:
    typedef boost::filesystem::path path;

    virtual ~IOnlineActionFactory() = default;

    // An action to push on the online queue: it reports with
    // "create_online_account_begin_event" and "..._end_event". The vendor
    // and product ids are those of the storage device.
    virtual std::shared_ptr<actions::IAction>
    newCreateAccountAction(const std::wstring& login, const std::wstring& password, const std::wstring& vendorId,
                           const std::wstring& productId, bool serviceOptin, bool partnerOptin,
                           const std::wstring& language, const std::string& itemCode,
                           const std::wstring& country) = 0;
    // The backup of the computer's targets of the rule (none of the
    // non-targetable paths) to the provider, the online DAO rooted at the
    // root path. To push on the online queue.
    virtual std::shared_ptr<IOnlineBackupAction>
    newOnlineBackupAction(const std::wstring& rootPath, std::shared_ptr<const options::SyncRule> rule,
                          const std::list<path>& nonTargetablePaths) = 0;
    virtual std::shared_ptr<IGetOnlineUrlsAction> newGetOnlineUrlsAction() = 0;
    // Becomes the factory's current login; not run here.
    virtual std::shared_ptr<IOnlineLoginAction> newOnlineLoginAction(const std::wstring& login,
                                                                     const std::wstring& password,
                                                                     const std::wstring& country) = 0;
    virtual std::shared_ptr<IGetOnlineAccountSpaceAction> newGetOnlineAccountSpaceAction() = 0;
    // The driver of the account's backup resource.
    virtual std::shared_ptr<drivers::IFileDriver> newFileDriver() = 0;
    // A new online DAO with the empty root path; the name is not used.
    virtual std::shared_ptr<filedao::IFileDao> getDao(const std::wstring& name,
                                                      std::shared_ptr<const options::SyncRule> rule) = 0;
};

} // namespace online
} // namespace qx
