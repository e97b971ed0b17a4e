/*
 * Wraps the online panel in a framed window that is hidden rather than destroyed when closed. The
 * constructor builds the content, puts the panel in it and then sets the window's look. The
 * panel's wish to close goes through QWidget::close and so ends in the same closeEvent() as the
 * frame's own closing.
 */
#include "view/online/LockvaneOnlineDialog.h"

#include "ui_LockvaneOnlineDialog.h"

#include "core/AppActionController.h"
#include "view/online/OnlinePanelWidget.h"

#include <QApplication>
#include <QCloseEvent>

namespace qx {
namespace view {

using core::AppActionController;

LockvaneOnlineDialog::LockvaneOnlineDialog(QSharedPointer<model::BackupProfileModel> profile, QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_ui(new Ui::LockvaneOnlineDialog),
      m_profile(std::move(profile))
{
    const QSharedPointer<QWidget> content(new QWidget);
    m_ui->setupUi(content.data());
    // Made in its frame (a widget moved into one is hidden until the event
    // loop runs).
    m_panel = new OnlinePanelWidget(m_profile, WIDGET_LOCATION_ONLINE_PANEL, m_ui->onlineCenterFrame);
    m_panel->displaySimpleVersion();
    m_panel->slot_localize();
    connect(m_panel, &OnlinePanelWidget::signal_closeOnlineDialog, this, &QWidget::close);
    // The frame shares ownership of the content from here on; the local pointer ends with the
    // constructor.
    setWidget(content, false);
    m_ui->centerLayout->addWidget(m_panel);

    setOKCancelButton(NoButton);
    setLeftRightBorderVisible(false, true);
    // Qt ignores a change of modality on a visible window, so the window is hidden first. Changing
    // the window flags hides it as well, which leaves the showing to the host.
    hide();
    setWindowModality(Qt::WindowModal);
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
}

LockvaneOnlineDialog::~LockvaneOnlineDialog() = default;

void LockvaneOnlineDialog::slot_localize()
{
    // Only the footnote is translated here; the panel has its own slot for that.
    m_ui->movedStarLabel->setText(AppActionController::translate(QStringLiteral("QT_ONLINE_STAR_TREVANT")));
    if (AppActionController::getInstance()->getLanguage() == QLatin1String("AR")) {
        QFont italic = QApplication::font();
        italic.setItalic(true);
        m_ui->movedStarLabel->setFont(italic);
    }
}

// The base class's handler is left out on purpose, and with it whatever it does on a close.
void LockvaneOnlineDialog::closeEvent(QCloseEvent* event)
{
    // Kept for the next opening: only hidden.
    event->accept();
    hide();
}

} // namespace view
} // namespace qx
