/*
 * Lists the connected drives as a row of exclusive buttons and keeps the path of the one selected.
 * A show or the refresh button asks the model to read the drives, and the model's change signal
 * rebuilds the row. A click copies the drive's data to the labels and its path to m_selectedPath;
 * committing then hands that path to the install path singleton. Buttons refer to drives by index,
 * so the row has to be rebuilt whenever the model's list changes.
 */
#include "view/login/InstallWidgetv2.h"

#include "ui_InstallWidgetv2.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "view/frame/PushButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// The position in the table below is the drive's kind, so entries must keep their order and a new
// kind goes at the end.
struct DriveKind {
    const char* objectName;
    const char* tooltipKey;
};

// By the drives model's kinds (0 to 3).
const DriveKind kDriveKinds[] = {
    {"usbButtonv3", "QT_BACKUP_BCKP_INSTALL_PANEL_USB_DRIVE"},
    {"hardButtonv3", "QT_BACKUP_BCKP_INSTALL_PANEL_EXTERNAL_HARD_DRIVE"},
    {"networkButtonv3", "QT_SYNC_NETWORKDRIVE"},
    {"mp3Buttonv3", "QT_BACKUP_BCKP_INSTALL_PANEL_MP3_PLAYER"},
};

// The html tags make Qt show the tooltip as rich text, which wraps long lines.
QString htmlTooltip(const char* key)
{
    return QStringLiteral("<html>") + AppActionController::translate(QLatin1String(key)) +
           QStringLiteral("</html>");
}

} // namespace

InstallWidgetv2::InstallWidgetv2(QWidget* parent) : QWidget(parent), m_ui(new Ui::InstallWidgetv2)
{
    m_ui->setupUi(this);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull() && edition->getProductLine() == branding::IBranding::PRODUCT_LINE_SYNC) {
        m_ui->leftSpacer->changeSize(20, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        m_ui->rightSpacer->changeSize(20, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    connect(&m_drives, &model::ConnectedDrivesModelv2::signal_dataChanged, this, &InstallWidgetv2::slot_dataChanged);
    connect(m_ui->refreshButton, &QPushButton::clicked, this, &InstallWidgetv2::slot_refresh);
}

InstallWidgetv2::~InstallWidgetv2() = default;

void InstallWidgetv2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    slot_refresh();
}

void InstallWidgetv2::slot_refresh()
{
    m_drives.refresh();
}

void InstallWidgetv2::slot_dataChanged()
{
    QLayout* row = m_ui->widgetDrivesList->layout();
    // The layout is created on the first rebuild if the form has none, and reused afterwards.
    if (row == nullptr)
        row = new QHBoxLayout(m_ui->widgetDrivesList);
    // takeAt passes the item to the caller but deletes neither it nor its widget, so both are
    // deleted here. The row is empty before either branch below fills it.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    const QString defaultPath = m_drives.getDefaultDevicePath();
    const int count = m_drives.count();
    if (count == 0) {
        auto* none = new QLabel(AppActionController::translate(QStringLiteral("QT_BCKP_NO_DRIVE_FOUND")),
                                m_ui->widgetDrivesList);
        none->setObjectName(QStringLiteral("warningNoDriveConnected"));
        none->setAlignment(Qt::AlignCenter);
        row->addWidget(none);
        emit signal_installDriveConnected(false);
        return;
    }

    // Sent before the buttons are built, so receivers hear of a connected drive before the default
    // drive's click emits signal_dirSelected.
    emit signal_installDriveConnected(true);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const bool backupLine =
        !edition.isNull() && edition->getProductLine() == branding::IBranding::PRODUCT_LINE_BACKUP;
    for (int i = 0; i < count; ++i) {
        const model::ConnectedDrivesModelv2::DeviceItem& drive = m_drives.getDeviceList().at(i);
        auto* button = new widget::PushButton(drive.name, m_ui->widgetDrivesList);
        // A kind outside 0 to 3 leaves the button without object name and kind tooltip, but it can
        // still be selected.
        if (drive.kind >= 0 && drive.kind < int(sizeof(kDriveKinds) / sizeof(kDriveKinds[0]))) {
            button->setObjectName(QLatin1String(kDriveKinds[drive.kind].objectName));
            button->setToolTip(htmlTooltip(kDriveKinds[drive.kind].tooltipKey));
        }
        // Read back by slot_indexChanged to find the drive in the model's list.
        button->setProperty("driverIndex", i);
        // A size that is no number reads as nothing free.
        if (drive.free.toLongLong() < kLowSpaceMiB) {
            // 49 MiB free marks the drive, 50 does not. The low-space tooltip replaces the one of
            // the kind set above.
            button->setProperty("low", true);
            button->setToolTip(htmlTooltip("QT_BCKP_INSTALL_LOW_SPACE"));
            // The sheet reads dynamic properties only when the style is set.
            button->setStyle(QApplication::style());
        }
        button->setFixedSize(backupLine ? 120 : 100, 125);
        // Connected before the default drive is clicked below, since that click has to reach
        // slot_indexChanged to fill the labels and the path.
        connect(button, &QPushButton::clicked, this, &InstallWidgetv2::slot_indexChanged);
        connect(button, &widget::PushButton::signal_doubleclicked, this, &InstallWidgetv2::slot_installDriveSelected);
        button->setCheckable(true);
        // Buttons with the same parent then form one group in which checking one unchecks the
        // others.
        button->setAutoExclusive(true);
        row->addWidget(button);
        if (drive.path == defaultPath) {
            // click() runs slot_indexChanged before it returns, as a user's click would;
            // setChecked makes sure the button ends up checked.
            button->click();
            button->setChecked(true);
        }
    }
}

void InstallWidgetv2::slot_indexChanged()
{
    // sender() is null when the slot is called directly and not through a signal; nothing is
    // selected then.
    const auto* button = qobject_cast<const QPushButton*>(sender());
    if (button == nullptr)
        return;
    const int index = button->property("driverIndex").toInt();
    // Guards the list access in case the model holds fewer drives than when the button was made.
    if (index < 0 || index >= m_drives.count())
        return;
    const model::ConnectedDrivesModelv2::DeviceItem& drive = m_drives.getDeviceList().at(index);
    m_ui->labelName->setText(drive.name);
    m_ui->labelDescription->setText(drive.description);
    m_ui->labelSize->setText(transformSize(drive.free) + QStringLiteral(" / ") + transformSize(drive.capacity));
    m_selectedPath = drive.path;
    emit signal_dirSelected();
}

void InstallWidgetv2::slot_installDriveSelected()
{
    // On a double click the first click has already gone through slot_indexChanged, so the path is
    // that of the button pressed.
    if (m_selectedPath.isEmpty())
        return;
    // Stored before the signal, so that a receiver of signal_dirCommited finds the new path in
    // place.
    core::InstallPathSingleton::setInstallPath(m_selectedPath, false);
    emit signal_dirCommited();
}

QString InstallWidgetv2::transformSize(const QString& mebibytes)
{
    const double value = mebibytes.toDouble();
    // The factor is 1/1024. "1536" gives 1.5 with the GB text, "512" gives 512.0 with the MB text;
    // text that is no number converts to 0 and gives 0.0 with the MB text.
    const double gibibytes = value * 0.0009765625;
    if (gibibytes >= 1.0)
        return QString::number(gibibytes, 'f', 1) +
               AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_G_GB"));
    return QString::number(value, 'f', 1) + AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_G_MB"));
}

void InstallWidgetv2::slot_localize()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Without an edition the installation question is used.
    const bool desktop = !edition.isNull() && edition->isBackupDesktop();
    m_ui->labelInstall->setText(AppActionController::translate(
        desktop ? QStringLiteral("QT_DESKTOP_BACKUP_DESTINATION_QUESTION") : QStringLiteral("QT_SYNC_INSTALL_QUESTION")));
    m_ui->refreshButton->setText(AppActionController::translate(QStringLiteral("QT_SYNC_BUTTON_REFRESH")));
    m_ui->labelHeaderName->setText(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_INSTALL_PANEL_NAME")));
    m_ui->labelHeaderDescription->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_INSTALL_PANEL_DESCRIPTION")));
    m_ui->labelHeaderSize->setText(AppActionController::translate(QStringLiteral("QT_SIZE_AVAILABLE_VS_TOTAL")));
    emit signal_languageChanged();
}

} // namespace view
} // namespace qx
