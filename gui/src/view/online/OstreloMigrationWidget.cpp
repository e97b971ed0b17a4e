/*
 * Fills the notice's labels and forwards its button click as a signal, leaving the reaction to the
 * host. The constructor only builds the form, so the texts and the link are missing until the host
 * calls slot_localize(), which must run again after each change of language.
 */
#include "view/online/OstreloMigrationWidget.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "core/AppActionController.h"
#include "ui_OstreloMigrationWidget.h"

#include <QPushButton>
#include <QUrl>

namespace qx {
namespace view {

using core::AppActionController;

OstreloMigrationWidget::OstreloMigrationWidget(QWidget* parent)
    : QWidget(parent), m_ui(new Ui::OstreloMigrationWidget)
{
    m_ui->setupUi(this);
    connect(m_ui->pushButton_create, &QPushButton::clicked, this, &OstreloMigrationWidget::signal_createAccount);
}

OstreloMigrationWidget::~OstreloMigrationWidget() = default;

void OstreloMigrationWidget::slot_localize()
{
    m_ui->titleLabel->setText(AppActionController::translate(QStringLiteral("QT_SLA_MIGRATION_TITLE")));
    m_ui->migration_explication->setText(AppActionController::translate(QStringLiteral("QT_MIGME_EXPLANATION_1")));
    m_ui->migration_explication_2->setText(
        AppActionController::translate(QStringLiteral("QT_MIGME_EXPLANATION_2")));
    m_ui->pushButton_create->setText(AppActionController::translate(QStringLiteral("QT_MIGME_CREATEACCOUNT")));

    const QSharedPointer<AppActionController> app = AppActionController::getInstance();
    // Without the controller the language is empty, and without an edition the address is too; the
    // link text is still shown.
    const QString language = app.isNull() ? QString() : app->getLanguage();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QString address =
        edition.isNull() ? QString()
                         : edition->getRedirectWebPage(QStringLiteral("ostrelodata"), language).toString();
    // Escaping keeps a quote in the address from ending the href attribute early and turns each &
    // of a query into an entity, which the label's rich text decodes again.
    m_ui->label_accessdata->setText(
        QStringLiteral("<a href=\"") + address.toHtmlEscaped() + QStringLiteral("\">") +
        AppActionController::translate(QStringLiteral("QT_MIGME_ACCESSDATA")).toHtmlEscaped() +
        QStringLiteral("</a>"));
}

} // namespace view
} // namespace qx
