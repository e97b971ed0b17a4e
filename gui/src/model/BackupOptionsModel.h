#pragma once
// The backup options of one profile, as the views and the edition presets
// see them. This first form carries the operations that the editions'
// presets call on the current backup rule and the signal that tells the
// views to refresh; the selections and switches take effect on the profile's
// options once the model holds them.
//
// The operations are virtual so that a subclass can stand in for the model.
//
// Threads: the GUI thread only.

#include <QObject>

namespace qx {
namespace model {

class BackupOptionsModel : public QObject {
    Q_OBJECT

  public:
    explicit BackupOptionsModel(QObject* parent = nullptr);
    ~BackupOptionsModel() override;

    // Select or clear every file, or one family of files, of the current
    // backup rule.
    virtual void selectAllFiles(bool select);
    virtual void selectDocumentFiles(bool select);
    virtual void selectPresentationFiles(bool select);
    virtual void selectSpreadSheetFiles(bool select);
    virtual void selectMusiqueFiles(bool select);
    virtual void selectVideoFiles(bool select);
    virtual void selectPhotosFiles(bool select);
    // Backup when the program starts.
    virtual void setAutoStartBackup(bool autoStart);
    virtual void setLiveBackup(bool live);

    // Emits signal_optionsUpdated.
    virtual void updateOptions();

  signals:
    void signal_optionsUpdated();
};

} // namespace model
} // namespace qx
