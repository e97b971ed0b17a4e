/*
 * Builds the first-run screen around an optional header, a language chooser and the licence
 * agreement, and passes on what the user does in the last two. Both children are made in the
 * constructor and owned by the screen through Qt's parent link, so the raw pointers stay usable as
 * long as it lives. Texts arrive later through slot_localize(), which also works out the height
 * they need.
 */
#include "view/login/WelcomeWidget.h"

#include "ui_WelcomeWidget.h"

#include "branding/BrandingSingleton.h"
#include "view/login/EulaWidget.h"
#include "view/login/SelectLanguage.h"

#include <QLayout>

namespace qx {
namespace view {

WelcomeWidget::WelcomeWidget(QWidget* header, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::WelcomeWidget), m_language(nullptr), m_eula(nullptr)
{
    m_ui->setupUi(this);
    m_language = new SelectLanguage(this);
    m_eula = new EulaWidget(QStringLiteral("QT_BACKUP_TRV_LICENSE_AGREEMENT"), QString(), true,
                            QStringLiteral("QT_SYNC_LICENCE_PLEASE_READ"), this);
    // With no header the top area keeps just what the form file gave it.
    if (header != nullptr)
        m_ui->topWelcome->layout()->addWidget(header);
    m_ui->bottomWelcome->layout()->addWidget(m_language);
    m_ui->bottomWelcome->layout()->addWidget(m_eula);
    // The overload taking an int is picked on purpose: the chooser's other signal, without
    // argument, follows a mere change of texts and must not be relayed as a choice.
    connect(m_language, QOverload<int>::of(&SelectLanguage::signal_languageChanged), this,
            QOverload<int>::of(&WelcomeWidget::signal_languageChanged));
    connect(m_eula, &EulaWidget::signal_checkEula, this, &WelcomeWidget::signal_checkEula);

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull() && edition->getProductLine() == branding::IBranding::PRODUCT_LINE_SYNC) {
        m_ui->leftSpacer->changeSize(20, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        m_ui->rightSpacer->changeSize(20, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        // changeSize() alone does not move anything; the layout takes up the new spacer sizes only
        // once it is invalidated.
        m_ui->gridLayout->invalidate();
    }
}

WelcomeWidget::~WelcomeWidget() = default;

void WelcomeWidget::slot_localize()
{
    // The texts must be in place before the layout is activated and measured below; measuring
    // first would give the height of the old texts.
    m_language->slot_localize();
    m_eula->slot_localize();
    // The wrapped lines of the new texts decide the height the screen needs
    // at its width; below it the agreement's rows would overlap.
    layout()->activate();
    if (layout()->hasHeightForWidth())
        setMinimumHeight(layout()->totalHeightForWidth(qMax(width(), minimumSizeHint().width())));
}

void WelcomeWidget::showEvent(QShowEvent* event)
{
    m_eula->clearEulaCheck();
    QWidget::showEvent(event);
}

} // namespace view
} // namespace qx
