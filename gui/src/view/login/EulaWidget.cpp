/*
 * Builds the agreement form, keeps the text keys and fills in the texts when slot_localize runs.
 * The constructor first creates the widgets, then sets which acceptance parts show, then wires the
 * box. The keys are constant, so a change of language needs no more than another slot_localize
 * call.
 */
#include "view/login/EulaWidget.h"

#include "ui_EulaWidget.h"

#include "core/AppActionController.h"
#include "core/Tools.h"

#include <QCheckBox>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

const int kTextAreaHeight = 75;

} // namespace

const char* const EulaWidget::kLinkColour = "#E94708";

EulaWidget::EulaWidget(const QString& textKey, const QString& extraText, bool showAcceptance,
                       const QString& headingKey, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::EulaWidget), m_textKey(textKey), m_extraText(extraText),
      m_headingKey(headingKey)
{
    m_ui->setupUi(this);
    // Compares m_headingKey, which the initializer list has already set.
    showAccept(showAcceptance);
    initConnect();
}

EulaWidget::~EulaWidget() = default;

void EulaWidget::showAccept(bool show)
{
    m_ui->checkContrat->setVisible(show);
    m_ui->installQX->setVisible(show && m_headingKey != QLatin1String("QT_BCKP_ONLINE_MIGRATION_EULA_INTRO"));
}

void EulaWidget::clearEulaCheck()
{
    m_ui->checkContrat->setChecked(false);
}

void EulaWidget::initConnect()
{
    // Uses clicked, which setChecked does not emit, so unticking by code stays silent. The
    // connection is not unique: a second call would report each click twice.
    connect(m_ui->checkContrat, &QCheckBox::clicked, this, &EulaWidget::slot_checkEula);
}

void EulaWidget::setFixedSizePolicy(bool fixed)
{
    QScrollArea* area = m_ui->scrollAreaWelcome;
    QSizePolicy policy = area->sizePolicy();
    policy.setVerticalPolicy(fixed ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    area->setSizePolicy(policy);
    // The minimum holds in both modes. Fixed sets the maximum to 75 as well, which pins the
    // height; otherwise the maximum is Qt's no-limit value.
    area->setMinimumHeight(kTextAreaHeight);
    area->setMaximumHeight(fixed ? kTextAreaHeight : QWIDGETSIZE_MAX);
}

void EulaWidget::slot_localize()
{
    m_ui->installQX->setText(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_LH_EULA")));
    m_ui->checkContrat->setText(AppActionController::translate(QStringLiteral("QT_SYNC_QX_CHECK_EULA")));
    m_ui->labelContrat->setText(AppActionController::translate(m_headingKey));
    // The two line breaks keep the extra text apart from the agreement; they are added even when
    // the extra text is empty.
    const QString text = AppActionController::translate(m_textKey) + QStringLiteral(" \r\n \r\n") + m_extraText;
    m_ui->introContrat->setText(core::tools::hyperLinkDecoration(text, QLatin1String(kLinkColour)));
    // The html tags make Qt treat the tooltip as rich text, which wraps long lines.
    m_ui->checkContrat->setToolTip(QStringLiteral("<html>") +
                                   AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_LH_EULA")) +
                                   QStringLiteral("</html>"));
    emit signal_languageChanged();
}

void EulaWidget::slot_checkEula()
{
    emit signal_checkEula(m_ui->checkContrat->isChecked());
}

} // namespace view
} // namespace qx
