/*
 * Offers the edition's languages in a combo box and announces the chosen one by its numeric id.
 * Each item carries its id as data, which links the filling of the list, the search for the
 * current language and the report of a selection.
 */
#include "view/login/SelectLanguage.h"

#include "ui_SelectLanguage.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/LanguageUtils.h"

#include <QCoreApplication>

namespace qx {
namespace view {

using core::AppActionController;

SelectLanguage::SelectLanguage(QWidget* parent) : QWidget(parent), m_ui(new Ui::SelectLanguageWidget)
{
    m_ui->setupUi(this);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull() && edition->isLockvane()) {
        m_ui->horizontalSpacer->changeSize(200, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_ui->labelLang->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Qt 5 reads every C string as UTF-8 already: nothing to set for the
    // languages' own names.
    fillLanguages();
    // Connected after the list is filled: the first item added becomes current by itself, and this
    // would otherwise announce a language nobody chose.
    connect(m_ui->choixLangCB, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectLanguage::slot_handleNewSelectedLanguage);
}

SelectLanguage::~SelectLanguage() = default;

void SelectLanguage::fillLanguages()
{
    QComboBox* combo = m_ui->choixLangCB;
    combo->clear();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QMap<int, QString> supported = edition.isNull() ? QMap<int, QString>() : edition->supportedLanguage();
    for (const auto& row : core::static_language_mapping) {
        // An empty map, as without an edition, means no filter: each row of the mapping is
        // offered.
        if (!supported.isEmpty() && !supported.contains(row.second))
            continue;
        // The id is stored because rows are skipped. If the mapping holds ids 1, 2 and 3 and only
        // 1 and 3 are supported, id 3 sits at index 1.
        combo->addItem(QCoreApplication::translate("WelcomeWidget", row.first), int(row.second));
    }
    const core::ELanguageDef current =
        core::LanguageUtils::stringToLangue(AppActionController::getInstance()->getLanguage());
    // No item of the current language: the combo keeps no current item.
    combo->setCurrentIndex(combo->findData(int(current), Qt::UserRole, Qt::MatchExactly));
}

void SelectLanguage::slot_handleNewSelectedLanguage(int index)
{
    // Clearing the combo or leaving it without a current item reports index -1, which has no id to
    // send.
    if (index < 0)
        return;
    emit signal_languageChanged(m_ui->choixLangCB->itemData(index).toInt());
}

void SelectLanguage::slot_localize()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QString line = edition.isNull() ? QString() : edition->getBrandingName();
    // Without an edition there is no name to match, and the general wording below is used.
    if (line == QLatin1String("LOCKVANEMORVANE") || line == QLatin1String("LOCKVANEBRELLON") ||
        line == QLatin1String("ENCRYPTIONAPPLICATION"))
        m_ui->labelLang->setText(AppActionController::translate(QStringLiteral("INSTALL_STEP1_1")) +
                                 QStringLiteral("    "));
    else
        m_ui->labelLang->setText(AppActionController::translate(QStringLiteral("QT_SYNC_PLEASE_SELECT_LANG")));
    emit signal_languageChanged();
}

} // namespace view
} // namespace qx
