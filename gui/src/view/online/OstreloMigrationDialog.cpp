/*
 * Wraps the notice panel in a buttonless window frame and turns its outcomes into dialog results.
 * The panel's create-account signal goes straight to accept(), while a window close is diverted to
 * reject(). The panel sets no text itself, so the constructor localises it once it is in the
 * frame.
 */
#include "view/online/OstreloMigrationDialog.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "view/online/OstreloMigrationWidget.h"

#include <QCloseEvent>

namespace qx {
namespace view {

OstreloMigrationDialog::OstreloMigrationDialog(QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_panel(new OstreloMigrationWidget(this))
{
    setOKCancelButton(NoButton);
    setWidget(m_panel, false);
    // The footer is the powered-by band: shown where the edition's frames
    // show it, never as an empty band.
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    setFooterVisible(edition.isNull() || edition->isQxWindowFooterVisible(), false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    slot_localize();
    connect(m_panel.data(), &OstreloMigrationWidget::signal_createAccount, this, &QDialog::accept);
}

OstreloMigrationDialog::~OstreloMigrationDialog() = default;

void OstreloMigrationDialog::slot_localize()
{
    m_panel->slot_localize();
    emit signal_languageChanged();
}

void OstreloMigrationDialog::closeEvent(QCloseEvent* event)
{
    // The event is refused so that the dialog ends through reject() alone, with a result for
    // exec() to return.
    event->ignore();
    reject();
}

} // namespace view
} // namespace qx
