#include "restore/basicfs/CopyFolderToUri.h"

#include "events/basicfs/FsEvent.h"
#include "filedao/Folder.h"
#include "filedao/IFileDao.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>
#include <stdexcept>

namespace qx {
namespace restore {
namespace basicfs {

using qx::events::basicfs::FsEvent;

CopyFolderToUri::CopyFolderToUri(std::shared_ptr<qx::events::EventQueue> events,
                                 std::shared_ptr<qx::dao::IBusinessObject> bo, std::shared_ptr<qx::dao::IDao> store,
                                 const std::string& to, const path& root)
    : AbstractCopyAction(std::move(events), std::move(bo), std::move(store), to, root)
{
}

CopyFolderToUri::~CopyFolderToUri() = default;

void CopyFolderToUri::execute()
{
    const auto fileDao = std::dynamic_pointer_cast<qx::filedao::IFileDao>(dao);
    const auto folder = std::dynamic_pointer_cast<qx::filedao::Folder>(item);
    if (!fileDao || !folder)
        throw std::runtime_error("Create Folder action requires File Dao");
    const path target = targetOf(folder->getId(), qx::tools::widenPath(fileDao->getRootPath().string()),
                                 folder->getUri(), folder->getName(), true);
    boost::system::error_code error;
    // A link there counts as something there: it is not followed.
    if (boost::filesystem::symlink_status(target, error).type() != boost::filesystem::file_not_found &&
        !error) {
        pushEvent(folder->getId(), FsEvent::FOLDER_NOP, target.string());
        return;
    }
    qx::tools::FileSystemTools::create_directories(qx::tools::widenPath(target.string()));
    pushEvent(folder->getId(), FsEvent::COPIED, target.string());
}

} // namespace basicfs
} // namespace restore
} // namespace qx
