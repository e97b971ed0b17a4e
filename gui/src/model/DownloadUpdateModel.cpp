/*
 * Relays update events: each operation emits one matching signal at once and stores nothing. The
 * model neither downloads nor installs, so an operation has an effect only through the slots
 * connected to its signal, and a receiver connected later misses what was sent before.
 */
#include "model/DownloadUpdateModel.h"

namespace qx {
namespace model {

DownloadUpdateModel::DownloadUpdateModel() : QObject(nullptr) {}

void DownloadUpdateModel::startDownload()
{
    // Just announces the wish to download; a connected receiver has to do the work.
    emit signal_downloadStart();
}

void DownloadUpdateModel::setNewProgression(unsigned long size, unsigned long downloaded, int percent,
                                            unsigned long rate, unsigned long timeLeft)
{
    emit signal_downloadProgress(size, downloaded, percent, rate, timeLeft);
}

void DownloadUpdateModel::sendSignalUpdateAvailable()
{
    emit signal_updateAvailableToDownload();
}

void DownloadUpdateModel::sendSignalDownloadDone(const QString& path)
{
    emit signal_downloadDone(path);
}

void DownloadUpdateModel::sendSignalDownloadError(const QString& error)
{
    emit signal_downloadError(error);
}

void DownloadUpdateModel::sendSignalProposeInstall(const QString& path)
{
    emit signal_proposeInstall(path);
}

void DownloadUpdateModel::sendSignalNoUpdateAvailable()
{
    emit signal_noUpdateAvailable();
}

void DownloadUpdateModel::sendSignalUpdateConnectionFailed()
{
    emit signal_updateConnectionFailed();
}

QString DownloadUpdateModel::getDownloadedFilePath() const
{
    // Not filled by sendSignalDownloadDone(), which hands its path to the signal alone.
    return downloadedFilePath;
}

} // namespace model
} // namespace qx
