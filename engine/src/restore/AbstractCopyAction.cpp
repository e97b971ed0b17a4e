#include "restore/AbstractCopyAction.h"

#include "coreres/CoreRes.h"
#include "events/basicfs/FsEvent.h"
#include "restore/RestoreTarget.h"
#include "tools/Strings.h"

namespace qx {
namespace restore {

using qx::events::basicfs::FsEvent;

AbstractCopyAction::AbstractCopyAction(std::shared_ptr<qx::events::EventQueue> events,
                                       std::shared_ptr<qx::dao::IBusinessObject> bo, std::shared_ptr<qx::dao::IDao> store,
                                       const std::string& to, const path& root)
    : eventQueue(std::move(events)), item(std::move(bo)), destination(std::make_shared<const std::string>(to)),
      dao(std::move(store)), sourceRoot(root)
{
}

AbstractCopyAction::~AbstractCopyAction() = default;

AbstractCopyAction::path AbstractCopyAction::targetOf(const std::string& id, const std::wstring& rootPath,
                                                      const std::string& uri, const std::wstring& name,
                                                      bool folder) const
{
    try {
        std::wstring wideUri, wideSourceRoot;
        try {
            wideUri = qx::tools::widenPath(uri);
            wideSourceRoot = qx::tools::widenPath(sourceRoot.string());
        } catch (const std::exception&) {
            throw RestoreTarget::TargetRefused("the item's path is not valid text");
        }
        return RestoreTarget::compute(*destination, rootPath, wideUri, name, wideSourceRoot,
                                      qx::coreres::CoreRes::getBranding() == L"CUBEFORGE", folder);
    } catch (const RestoreTarget::TargetRefused&) {
        pushEvent(id, FsEvent::NOT_COPIED, std::string());
        throw;
    }
}

void AbstractCopyAction::pushEvent(const std::string& id, int status, const std::string& uri) const
{
    eventQueue->push(std::make_shared<FsEvent>(id, status, uri), false);
}

} // namespace restore
} // namespace qx
