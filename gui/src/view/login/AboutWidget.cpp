/*
 * Fills the frame with the about form and adapts it to the edition. The constructor places the
 * form, builds the links, sets the translated texts and then hides what the edition or the caller
 * does not want. Each method that needs the edition asks the branding singleton again and copes
 * with a null answer. A press on the update button goes through slot_update to the application
 * controller, which gets the version kept in m_version.
 */
#include "view/login/AboutWidget.h"

#include "ui_AboutWidget.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// The arg call with several strings fills its markers in one pass, so a percent escape such as %20
// inside the address is not taken for a marker.
QString link(const QString& id, const QString& address, const QString& style, const QString& text)
{
    const QString idAttribute = id.isEmpty() ? QString() : QStringLiteral("id='%1' ").arg(id);
    return QStringLiteral("<a %1href='%2' style='%3'>%4</a>").arg(idAttribute, address, style, text);
}

// The edition's texts are whole web addresses, wider in bold than the
// window: the label's font shrinks (down to 7 points) until the text fits.
void fitFont(QLabel* label, const QString& text)
{
    QFont font = label->font();
    const int room = label->parentWidget()->width() - 22;
    // With a parent 400 pixels wide the room is 378: a text of 395 at 9 points and 360 at 8 ends
    // at 8. The search starts from the label's present size, so a repeated call can shrink the
    // font further but never enlarges it. A font sized in pixels reports -1 points and is left
    // alone.
    while (font.pointSize() > 7 && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPointSize(font.pointSize() - 1);
    label->setFont(font);
}

} // namespace

AboutWidget::AboutWidget(const QString& version, bool showUpdate, QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_ui(new Ui::AboutWidget), m_version(version)
{
    setOKCancelButton(OkButton);
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"), QString());

    QSharedPointer<QWidget> content(new QWidget);
    m_ui->setupUi(content.data());
    // The frame takes the content's size when it is placed, so setupUi has to fill the content
    // first.
    setWidget(content, false);

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull())
        setWindowFlags(edition->getPopupBorderPolicy());

    setLinks();
    slot_localize();
    // The band shows an edition's powered-by picture, which only a style
    // sheet gives it; without one it would be an empty strip above OK.
    static const QRegularExpression poweredByPicture(QStringLiteral("#aboutPoweredBy\\b[^{]*\\{[^}]*image"));
    // A rule such as "#aboutPoweredBy { border-image: url(a.png) }" matches; one that sets only a
    // colour does not, because the pattern cannot run past the closing brace. The sheet is read
    // once, so one set later does not bring the band back.
    if (!poweredByPicture.match(qApp->styleSheet()).hasMatch())
        m_ui->aboutPoweredBy->hide();
    if (!showUpdate)
        m_ui->updateButton->hide();
    connect(m_ui->updateButton, &QPushButton::clicked, this, &AboutWidget::slot_update);

    if (!edition.isNull() && edition->getProductLine() == branding::IBranding::PRODUCT_LINE_BACKUP) {
        setCloseButtonVisible(false);
        setLeftRightBorderVisible(false, false);
        setHeaderVisible(false, false);
        setFooterVisible(false, false);
        // The calls above pass false for their resize flag, so the frame is sized once, after all
        // its parts have changed.
        resizeMe();
    }
    // Qt ignores a change of modality on a visible window, hence hide() first.
    hide();
    setWindowModality(Qt::WindowModal);
}

// Defined here because unique_ptr needs the complete Ui::AboutWidget to delete it. That deletes
// only the form's pointers; the widgets belong to the content.
AboutWidget::~AboutWidget() = default;

void AboutWidget::setEnableUpdate(bool enable)
{
    m_ui->updateButton->setEnabled(enable);
}

void AboutWidget::setLinks()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (edition.isNull())
        return;
    const QString language = AppActionController::getInstance()->getLanguage();
    const QString service = edition->getRedirectWebPage(QStringLiteral("orbeli_url"), language).toString();
    const QString maker = edition->getRedirectWebPage(QStringLiteral("oem_url"), language).toString();
    const QString notifier = edition->getRedirectWebPage(QStringLiteral("growl"), language).toString();
    // Goes whole into the style attribute, so it has to be a declaration such as "color: red", not
    // a bare colour.
    const QString style = edition->getTextColor(TEXT_LINK);

    // Kept for what it names, never shown: that notifier exists on another
    // platform only.
    m_ui->growlLink->setText(
        link(QString(), notifier, style, AppActionController::translate(QStringLiteral("QT_GROWL_LINK"))));
    m_ui->growlLink->hide();

    m_ui->linkMorvane->setText(link(QStringLiteral("linkMorvane"), service, style, edition->getPoweredByLink()));
    // Measured on the bare text, as the markup around it takes no room.
    fitFont(m_ui->linkMorvane, edition->getPoweredByLink());

    const QString webSite = edition->getWebSite();
    if (webSite.isEmpty()) {
        m_ui->linkOEM->hide();
    } else {
        m_ui->linkOEM->setText(link(QStringLiteral("linkOEM"), maker, style, webSite));
        fitFont(m_ui->linkOEM, webSite);
        // Undoes the hide() of an earlier call that found no web site.
        m_ui->linkOEM->show();
    }
}

void AboutWidget::slot_localize()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QString copyrightKey =
        edition.isNull() ? QStringLiteral("COPYRIGHT_TVK") : edition->getOEMSpecificTag(branding::IBranding::OEM_LEGAL_NOTICE);
    // Texts are rebuilt from their keys and m_version, not from the labels, so repeated calls do
    // not pile up.
    m_ui->copyRight->setText(AppActionController::translate(copyrightKey));
    m_ui->updateButton->setText(AppActionController::translate(QStringLiteral("BCKP_UPDATE_UPDATE")));
    m_ui->version->setText(AppActionController::translate(QStringLiteral("QT_VERSION")) + QLatin1Char(' ') +
                           m_version);
    m_ui->productID->setText(QStringLiteral("ProductID ") +
                             AppActionController::translate(QStringLiteral("QX_PRODUCT_ID")));
}

void AboutWidget::slot_update()
{
    setEnableUpdate(false);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Sent as decimal text; without an edition it is empty and the check is still requested.
    const QString product = edition.isNull() ? QString() : QString::number(static_cast<unsigned int>(edition->getProductID()));
    AppActionController::getInstance()->checkForUpdate(
        product, m_version, core::InstallPathSingleton::getVid(), core::InstallPathSingleton::getPid(), 0, 0,
        QString(), core::InstallPathSingleton::getTemporaryUpdatePath(), QStringLiteral("MANUALUPDATE"),
        core::QxApplication::commandLine.isLaunchedByManager());
}

} // namespace view
} // namespace qx
