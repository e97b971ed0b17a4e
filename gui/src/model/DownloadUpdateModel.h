#pragma once
// Where the software update's outcomes meet: the update parser calls one
// operation per update event and the model turns it into a signal. The
// application-services controller makes the one instance and shares it
// (AppActionController::getDownloadUpdateModel); the update download window
// follows the progress, the end and the error of a download.
//
// The figures of signal_downloadProgress are the engine's, passed through
// unchanged: total size and bytes downloaded so far (bytes), percentage,
// rate and remaining time. unsigned long is 64 bits here, so sizes over
// 4 GiB pass whole.
//
// Nothing sets downloadedFilePath; startDownload and getDownloadedFilePath
// are offered to the views.
//
// Threads: the GUI thread (the controller parses update events there).

#include <QObject>
#include <QString>

namespace qx {
namespace model {

class DownloadUpdateModel : public QObject {
    Q_OBJECT

  public:
    DownloadUpdateModel();

    void startDownload();
    void setNewProgression(unsigned long size, unsigned long downloaded, int percent, unsigned long rate,
                           unsigned long timeLeft);
    void sendSignalUpdateAvailable();
    void sendSignalDownloadDone(const QString& path);
    void sendSignalDownloadError(const QString& error);
    void sendSignalProposeInstall(const QString& path);
    void sendSignalNoUpdateAvailable();
    void sendSignalUpdateConnectionFailed();
    QString getDownloadedFilePath() const;

  signals:
    void signal_downloadStart();
    void signal_downloadProgress(ulong pSize, ulong pDownloaded, int pPercent, ulong pSpeed, ulong pTimeLeft);
    void signal_updateAvailableToDownload();
    void signal_downloadDone(QString pDownloadPath);
    void signal_downloadError(QString pError);
    void signal_proposeInstall(QString pDownloadPath);
    void signal_noUpdateAvailable();
    void signal_updateConnectionFailed();

  private:
    QString downloadedFilePath;
};

} // namespace model
} // namespace qx
