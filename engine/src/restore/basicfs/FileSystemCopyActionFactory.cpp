#include "restore/basicfs/FileSystemCopyActionFactory.h"

#include "coreres/CoreRes.h"
#include "filedao/File.h"
#include "filedao/Folder.h"
#include "restore/TargetFileWriter.h"
#include "restore/basicfs/CopyFileAndRevisionsToUri.h"
#include "restore/basicfs/CopyFileToUri.h"
#include "restore/basicfs/CopyFolderToUri.h"

namespace qx {
namespace restore {
namespace basicfs {

std::shared_ptr<qx::actions::IAction> FileSystemCopyActionFactory::createAction(
    std::shared_ptr<qx::actions::ActionQueue> actionQueue, std::shared_ptr<qx::events::EventQueue> eventQueue,
    std::shared_ptr<qx::dao::IBusinessObject> item, std::shared_ptr<qx::dao::IDao> dao,
    const std::string& destination, const boost::filesystem::path& sourceRoot) const
{
    if (std::dynamic_pointer_cast<qx::filedao::File>(item)) {
        if (qx::coreres::CoreRes::getBranding() == L"CUBEFORGE")
            return std::make_shared<CopyFileAndRevisionsToUri>(actionQueue, eventQueue, item, dao, destination,
                                                               sourceRoot);
        const auto action = std::make_shared<CopyFileToUri>(eventQueue, item, dao, destination, sourceRoot);
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<TargetFolders> folders = m_folders.lock();
        if (!folders) {
            folders = std::make_shared<TargetFolders>();
            m_folders = folders;
        }
        action->setTargetFolders(std::move(folders));
        return action;
    }
    if (std::dynamic_pointer_cast<qx::filedao::Folder>(item))
        return std::make_shared<CopyFolderToUri>(eventQueue, item, dao, destination, sourceRoot);
    return std::shared_ptr<qx::actions::IAction>();
}

} // namespace basicfs
} // namespace restore
} // namespace qx
