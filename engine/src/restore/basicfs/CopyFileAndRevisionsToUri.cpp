/*
 * Restores a file's kept revisions one by one, then its current content, all within one run of
 * execute. Each revision's folder is named from its modification time by folderNameOf, and its
 * bytes go through CopyFileToUri::restoreContent; the current content is left to a whole
 * CopyFileToUri action. A revision that fails stops the sequence before that last step.
 */
#include "restore/basicfs/CopyFileAndRevisionsToUri.h"

#include "dao/IOperator.h"
#include "dbg/Log.h"
#include "drivers/DriverCapabilities.h"
#include "drivers/IDriver.h"
#include "events/basicfs/FsEvent.h"
#include "filedao/File.h"
#include "filedao/IFileDao.h"
#include "filedao/VirtualFile.h"
#include "restore/RestoreTarget.h"
#include "restore/basicfs/CopyFileToUri.h"
#include "tools/Strings.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <cstdio>
#include <stdexcept>

namespace qx {
namespace restore {
namespace basicfs {

using qx::events::basicfs::FsEvent;

CopyFileAndRevisionsToUri::CopyFileAndRevisionsToUri(std::shared_ptr<qx::actions::ActionQueue> actions,
                                                     std::shared_ptr<qx::events::EventQueue> events,
                                                     std::shared_ptr<qx::dao::IBusinessObject> bo,
                                                     std::shared_ptr<qx::dao::IDao> store, const std::string& to,
                                                     const path& root)
    : AbstractCopyAction(std::move(events), std::move(bo), std::move(store), to, root),
      actionQueue(std::move(actions))
{
}

CopyFileAndRevisionsToUri::~CopyFileAndRevisionsToUri() = default;

std::string CopyFileAndRevisionsToUri::folderNameOf(const std::string& isoTime)
{
    boost::posix_time::ptime time;
    try {
        time = boost::posix_time::from_iso_string(isoTime);
    } catch (const std::exception&) {
        throw std::invalid_argument("not a revision time: " + isoTime);
    }
    // A text can parse to a special value such as not-a-date-time, which has no calendar fields to
    // print.
    if (time.is_special())
        throw std::invalid_argument("not a revision time: " + isoTime);
    // Formatted by hand: the stored UTC value as it is, no locale, no zone.
    const boost::gregorian::date day = time.date();
    const boost::posix_time::time_duration clock = time.time_of_day();
    // The usual result takes 20 characters and the closing zero. Fractions of a second are
    // dropped: 12:05:09.7 also gives 12h05m09s.
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d_%02dh%02dm%02ds", static_cast<int>(day.year()),
                  static_cast<int>(day.month()), static_cast<int>(day.day()), static_cast<int>(clock.hours()),
                  static_cast<int>(clock.minutes()), static_cast<int>(clock.seconds()));
    return text;
}

void CopyFileAndRevisionsToUri::execute()
{
    QX_LOG_FUNCTION(log);
    const auto fileDao = std::dynamic_pointer_cast<qx::filedao::IFileDao>(dao);
    const auto file = std::dynamic_pointer_cast<qx::filedao::VirtualFile>(item);
    // Without revisions, or with a DAO or item of another kind, control falls to the plain copy at
    // the end, which throws for a wrong kind.
    if (fileDao && file && file->getNumberOfRevision() > 0) {
        const std::wstring rootPath = qx::tools::widenPath(fileDao->getRootPath().string());
        const path fileTarget = targetOf(file->getId(), rootPath, file->getUri(), file->getName(), false);
        const std::shared_ptr<qx::drivers::DriverCapabilities> abilities =
            fileDao->getOperator()->getDriver()->getCapabilities();
        // Unlike CopyFileToUri::methodFor, this never picks the writing stream: a driver that
        // copies directly gets FILE_COPY here even when it is a stream user.
        const CopyFileToUri::Method method = !abilities->isDirectCopySupported() && abilities->isStreamingSupported()
                                                 ? CopyFileToUri::READING_STREAM
                                                 : CopyFileToUri::FILE_COPY;
        const std::wstring fileName = qx::tools::widenPath(file->getFullPath().filename().string());
        // A copy of the list: restoring reads the revisions' times, which
        // must not rebuild the list under the loop.
        const qx::filedao::VirtualFile::Revisions revisions(file->begin(), file->end());
        for (const std::shared_ptr<qx::filedao::File>& revision : revisions) {
            // Declared outside the try so that the handler can report it; it is still empty if the
            // failure came before the path was built.
            path target;
            try {
                const std::wstring folder = revision->getName() + L"-revisions";
                // Both names become parts of the target path, so they are checked before they are
                // joined to it.
                if (!RestoreTarget::isPlainName(revision->getName()) || !RestoreTarget::isPlainName(fileName))
                    throw RestoreTarget::TargetRefused("a revision's name is not a plain name");
                // For a file target /r/docs/a.txt and a revision a.txt of 20100304T120509 this
                // gives /r/docs/a.txt-revisions/2010-03-04_12h05m09s/a.txt.
                target = fileTarget.parent_path() / qx::tools::narrowPath(folder) /
                         folderNameOf(revision->getLastModificationTime_UTC()) / qx::tools::narrowPath(fileName);
                // The revision is passed twice, as the content and as the source of the times, so
                // the copy carries its own times and not the current file's.
                CopyFileToUri::restoreContent(*fileDao, revision, method, destinationRoot(), target, revision);
            } catch (const std::exception& e) {
                qx::dbg::Log failure("execute");
                failure << e.what();
                pushEvent(revision->getId(), FsEvent::FILE_NOT_FOUND, target.string());
                throw;
            }
            pushEvent(revision->getId(), FsEvent::COPIED, target.string());
        }
    }
    // Run directly rather than queued, so the current content follows its revisions within this
    // action, and an error from it leaves through this execute.
    CopyFileToUri(eventQueue, item, dao, *destination, sourceRoot).execute();
}

} // namespace basicfs
} // namespace restore
} // namespace qx
