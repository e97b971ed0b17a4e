// Requests on the items of the engine's trees, and on the computer's files.
#include "core/BackupActionController.h"

#include "core/EngineText.h"

#include <qxBackup.h>

namespace qx {
namespace core {

QString BackupActionController::getRootId(QString, int /*source*/)
{
    return QString();
}

void BackupActionController::getChildren(model::TreeItem* /*item*/, QString, int, QString /*id*/,
                                         int /*childType*/, int, int /*mode*/)
{
}

QString BackupActionController::readItems(QString /*ids*/, int, QString)
{
    return QString();
}

bool BackupActionController::readChildren(const QString& /*id*/, unsigned long /*itemsPerEvent*/)
{
    return false;
}

QUrl BackupActionController::getUri(QString /*id*/, bool /*containingFolder*/, unsigned long /*source*/,
                                    bool /*keepFile*/)
{
    return QUrl();
}

bool BackupActionController::isFolderInTargets(QString, QString, QString)
{
    return true;
}

void BackupActionController::getUriInclusionState(QString, QString, QString) {}

bool BackupActionController::hasChidlrenIncluded(QString, QString, QString)
{
    return false;
}

void BackupActionController::excludeTargetFolder(QString, QString, QString, bool) {}

void BackupActionController::includeTargetFolder(QString, QString, QString, bool) {}

void BackupActionController::excludeTargetFolder(model::TreeItem* /*item*/,
                                                 QSharedPointer<model::BackupOptionsModel> /*options*/,
                                                 QString /*uri*/)
{
}

void BackupActionController::includeTargetFolder(model::TreeItem* /*item*/,
                                                 QSharedPointer<model::BackupOptionsModel> /*options*/,
                                                 QString /*uri*/)
{
}

void BackupActionController::getUriInclusionState(model::TreeItem* /*item*/,
                                                  QSharedPointer<model::BackupOptionsModel> /*options*/,
                                                  QString /*uris*/, bool /*childrenMode*/, int /*firstRow*/)
{
}

bool BackupActionController::moveItems(const QString& /*destinationId*/, const QStringList& /*ids*/)
{
    return false;
}

QString BackupActionController::renameItem(const QString& /*id*/, const QString& /*newName*/)
{
    return QString();
}

bool BackupActionController::deleteItem(QString /*id*/)
{
    return false;
}

bool BackupActionController::deleteFileOrFolder(QString path)
{
    const QString answer = fromEngine(qxBackup_DeleteFileOrFolder(toEngine(path).c_str()));
    if (RequestResult::fromXml(answer).isError()) {
        qxBackup_ClearLastError();
        return false;
    }
    return true;
}

bool BackupActionController::secureDropItems(const QString& /*destinationId*/, const QList<QUrl>& /*urls*/)
{
    return false;
}

void BackupActionController::stopDropping() {}

void BackupActionController::refreshLocalHostDao() {}

} // namespace core
} // namespace qx
