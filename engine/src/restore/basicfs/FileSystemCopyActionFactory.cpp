/*
 * Picks the restore action for an item by dynamic cast, File before Folder, and answers an empty
 * pointer when neither fits. A CopyFileToUri also gets state it shares with its neighbours: the
 * target folders and, for a DAO read by stream, the read-ahead. The factory holds these by weak
 * pointer only, so the actions keep them alive, not the factory.
 */
#include "restore/basicfs/FileSystemCopyActionFactory.h"

#include "coreres/CoreRes.h"
#include "dao/IOperator.h"
#include "drivers/DriverCapabilities.h"
#include "drivers/IDriver.h"
#include "filedao/IFileDao.h"
#include "restore/ContentReadAhead.h"
#include "filedao/File.h"
#include "filedao/Folder.h"
#include "restore/TargetFileWriter.h"
#include "restore/basicfs/CopyFileAndRevisionsToUri.h"
#include "restore/basicfs/CopyFileToUri.h"
#include "restore/basicfs/CopyFolderToUri.h"

#include <stdexcept>

namespace qx {
namespace restore {
namespace basicfs {

std::shared_ptr<qx::actions::IAction> FileSystemCopyActionFactory::createAction(
    std::shared_ptr<qx::actions::ActionQueue> actionQueue, std::shared_ptr<qx::events::EventQueue> eventQueue,
    std::shared_ptr<qx::dao::IBusinessObject> item, std::shared_ptr<qx::dao::IDao> dao,
    const std::string& destination, const boost::filesystem::path& sourceRoot) const
{
    if (std::dynamic_pointer_cast<qx::filedao::File>(item)) {
        // Returns ahead of the sharing below, so this action gets neither target folders nor
        // read-ahead; it is also the only one handed the actionQueue.
        if (qx::coreres::CoreRes::getBranding() == L"CUBEFORGE")
            return std::make_shared<CopyFileAndRevisionsToUri>(actionQueue, eventQueue, item, dao, destination,
                                                               sourceRoot);
        const auto action = std::make_shared<CopyFileToUri>(eventQueue, item, dao, destination, sourceRoot);
        // Held until the action is returned. Testing a weak pointer and refilling it must be one
        // step, or two threads could each make a TargetFolders and split the files between them.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<TargetFolders> folders = m_folders.lock();
        if (!folders) {
            folders = std::make_shared<TargetFolders>();
            m_folders = folders;
        }
        action->setTargetFolders(std::move(folders));
        const auto fileDao = std::dynamic_pointer_cast<qx::filedao::IFileDao>(dao);
        if (fileDao && ContentReadAhead::enabled()) {
            const std::shared_ptr<qx::drivers::IDriver> driver = fileDao->getOperator()->getDriver();
            const std::shared_ptr<qx::drivers::DriverCapabilities> abilities = driver->getCapabilities();
            if (CopyFileToUri::methodFor(abilities->isDirectCopySupported(), abilities->isStreamingSupported(),
                                         abilities->isStreamUserSupported()) == CopyFileToUri::READING_STREAM) {
                std::shared_ptr<ContentReadAhead> ahead = m_ahead.lock();
                // A read-ahead is built on one DAO's driver, so another DAO needs another one.
                // Only the latest is remembered: files of DAOs A, A, B, A use three read-aheads,
                // the last A not finding the first one again.
                if (!ahead || m_aheadOf.lock() != dao) {
                    ahead = std::make_shared<ContentReadAhead>(driver);
                    m_ahead = ahead;
                    m_aheadOf = dao;
                }
                // A stored path that cannot be told is the action's to meet,
                // where the one-at-a-time restore meets it: nothing read ahead.
                boost::filesystem::path stored;
                try {
                    stored = fileDao->getRealUri(item);
                } catch (const std::exception&) {
                }
                if (!stored.empty())
                    action->setReadAhead(ahead, ahead->add(stored));
            }
        }
        return action;
    }
    if (std::dynamic_pointer_cast<qx::filedao::Folder>(item))
        return std::make_shared<CopyFolderToUri>(eventQueue, item, dao, destination, sourceRoot);
    return std::shared_ptr<qx::actions::IAction>();
}

} // namespace basicfs
} // namespace restore
} // namespace qx
