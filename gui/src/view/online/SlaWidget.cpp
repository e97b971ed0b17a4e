/*
 * Collects a country and the user's acceptance of the terms. The country list gates the box, and
 * the box's toggles are passed on as signal_slaToggled, so a host needs to follow only that signal
 * and then read getSelectedCountry(). The link is handled by a slot, which adds the country chosen
 * at the moment of the click.
 */
#include "view/online/SlaWidget.h"

#include "ui_SlaWidget.h"

#include "branding/BrandingSingleton.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "view/online/CountryList.h"
#include "view/online/OnlineLinks.h"

namespace qx {
namespace view {

using core::AppActionController;

SlaWidget::SlaWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui::SlaWidget)
{
    m_ui->setupUi(this);
    CountryList::setUpPopup(m_ui->comboBox, this, 200);
    // The list is filled before its signal is connected, so index changes during filling do not
    // reach slot_countryChanged.
    CountryList::fill(m_ui->comboBox);
    connect(m_ui->acceptSlaLabel, &QLabel::linkActivated, this, &SlaWidget::slot_linkClicked);
    connect(m_ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SlaWidget::slot_countryChanged);
    connect(m_ui->acceptCheckbox, &QCheckBox::toggled, this, &SlaWidget::signal_slaToggled);
    // Blocks ticking before the first choice; later the enabled state does this.
    m_ui->acceptCheckbox->setCheckable(false);
}

SlaWidget::~SlaWidget() = default;

QString SlaWidget::getSelectedCountry() const
{
    return m_ui->comboBox->currentData(Qt::UserRole).toString();
}

void SlaWidget::slot_countryChanged(int index)
{
    // Index 0 is the empty entry and -1 means no current entry. Unticking emits the toggle, which
    // tells the host that the acceptance is gone. A change from one country to another skips this
    // and keeps the tick.
    if (index < 1) {
        m_ui->acceptCheckbox->setChecked(false);
        m_ui->acceptCheckbox->setEnabled(false);
        return;
    }
    m_ui->acceptCheckbox->setCheckable(true);
    m_ui->acceptCheckbox->setEnabled(true);
}

void SlaWidget::slot_linkClicked(const QString&)
{
    openRedirectPage(QStringLiteral("slavalidation"),
                     {qMakePair(QStringLiteral("country"), CountryList::chosenCode(m_ui->comboBox))});
}

void SlaWidget::slot_localize()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // The colour text goes as it is into the link's style attribute; without an edition the
    // attribute is empty.
    const QString colour = edition.isNull() ? QString() : edition->getTextColor(TEXT_LINK);
    m_ui->selectCountryLabel->setText(AppActionController::translate(QStringLiteral("QT_SELECT_COUNTRY")));
    // The address is never opened: the click builds the real one.
    m_ui->acceptSlaLabel->setText(
        QStringLiteral("<a id='linkMorvane' href='slavalidation' style='") + colour + QStringLiteral("'>") +
        AppActionController::translate(QStringLiteral("QT_SLA_VALIDATION")) + QStringLiteral("</a>"));
    m_ui->explanationLabel->setText(
        AppActionController::translate(QStringLiteral("QT_SLA_MIGRATION_EXPLANATION")));
    m_ui->titleLabel->setText(AppActionController::translate(QStringLiteral("QT_SLA_MIGRATION_TITLE")));
}

} // namespace view
} // namespace qx
