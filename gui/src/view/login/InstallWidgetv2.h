#pragma once
// The page on which the user chooses the drive the program installs on (in
// the desktop backup editions: the device to back up to). One picture
// button per drive of the drives model, a refresh button, and the name,
// description and "free / total" size of the drive selected.
//
// Each show and each refresh reads the drives again and rebuilds the row:
// - the buttons in model order, each named by its kind (usbButtonv3,
//   hardButtonv3, networkButtonv3, mp3Buttonv3) for the style sheet's
//   pictures, with the kind's tooltip, the property "driverIndex" and, below
//   50 MiB free (a free size that is no number counts as 0), the property
//   "low" with the low-space tooltip (the style is applied again so that the
//   sheet's "low" pictures show);
// - the model's default drive is clicked and checked, so a choice made
//   before a refresh gives way to the default;
// - signal_installDriveConnected(true); without any drive the label
//   "QT_BCKP_NO_DRIVE_FOUND" and signal_installDriveConnected(false), the
//   table and the selected path keeping what they held.
// A double click on a button, or slot_installDriveSelected() (the window's
// OK), commits the selected path: InstallPathSingleton::setInstallPath and
// signal_dirCommited(). Nothing is committed while no drive was selected.
//
// Sizes are whole MiB as decimal text; transformSize writes 1024 MiB and more
// as GiB with one decimal, less as MiB with one decimal, the unit text right
// after the number.
//
// Threads: the GUI thread only.

#include "model/ConnectedDrivesModelv2.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class InstallWidgetv2;
}

namespace qx {
namespace view {

class InstallWidgetv2 : public QWidget {
    Q_OBJECT

  public:
    // Below this many MiB free a drive is marked low.
    static const qint64 kLowSpaceMiB = 50;

    explicit InstallWidgetv2(QWidget* parent = nullptr);
    ~InstallWidgetv2() override;

    static QString transformSize(const QString& mebibytes);
    QString selectedPath() const { return m_selectedPath; }

  signals:
    void signal_dirSelected();
    void signal_dirCommited();
    void signal_languageChanged();
    void signal_installDriveConnected(bool connected);

  public slots:
    void slot_localize();
    void slot_installDriveSelected();

  private slots:
    void slot_refresh();
    void slot_dataChanged();
    void slot_indexChanged();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::InstallWidgetv2> m_ui;
    model::ConnectedDrivesModelv2 m_drives;
    QString m_selectedPath;
};

} // namespace view
} // namespace qx
