// Online account requests and the handlers of the online events.
#include "core/BackupActionController.h"

namespace qx {
namespace core {

void BackupActionController::onlineCreateAccount(const QString& /*login*/, const QString& /*password*/,
                                                 const QString& /*itemCode*/, const QString& /*language*/,
                                                 const QString& /*country*/, bool /*optInService*/,
                                                 bool /*optInPartner*/)
{
}

void BackupActionController::onlineLogin(const QString& /*login*/, const QString& /*password*/,
                                         const QString& /*country*/)
{
}

void BackupActionController::startOnlineBackup() {}

void BackupActionController::stopOnlineBackup() {}

QString BackupActionController::onlineGetPurchaseLink(bool /*relogin*/)
{
    return QString();
}

QString BackupActionController::onlineGetSearchLink(bool /*relogin*/)
{
    return QString();
}

QString BackupActionController::onlineGetMyAccountLink()
{
    return QString();
}

void BackupActionController::setOnlineProvider(QString /*provider*/) {}

void BackupActionController::setOnlineLoginInfo(const QString& /*country*/) {}

void BackupActionController::startOnlineVaultBackup() {}

void BackupActionController::startOnlineBackupRequest(bool /*start*/) {}

QPair<qint64, qint64> BackupActionController::onlineGetAccountSpace()
{
    return qMakePair(qint64(0), qint64(0));
}

void BackupActionController::refreshOnlineDao() {}

bool BackupActionController::uploadDroppedItems(const QString& /*destination*/, const QList<QUrl>& /*urls*/)
{
    return false;
}

void BackupActionController::stopUploadDroppedItems() {}

void BackupActionController::processOnlineAccount(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::processOnlineBackup(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::processOnlineBackupError(const QDomElement& /*event*/) {}

void BackupActionController::processOnlineSpace(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::processInternetConnection(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::processOnlineBackupDropEvents(const QDomElement& /*event*/,
                                                           lastRequestType_t /*kind*/)
{
}

} // namespace core
} // namespace qx
