/*
 * Edits the proxy setting in a framed dialog. The constructor loads the stored setting into the
 * radio buttons and fields, and from then on each edit or change of the manual choice goes through
 * slot_checkFields, which decides whether OK can be used. OK builds a new setting from the
 * widgets, then logs out, passes it to the engine and stores it, in that order. Nothing is written
 * before OK.
 */
#include "view/online/ProxySettingsWidget.h"

#include "ui_ProxySettingsWidget.h"

#include "branding/BrandingSingleton.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/DesktopSettings.h"

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// A field label: the catalogue's text, whose own colon gives way to " : ".
QString fieldLabel(const char* key)
{
    // "Port:" becomes "Port : ", and a text without a colon just gets the suffix, so both
    // spellings in a catalogue look alike.
    QString text = AppActionController::translate(QLatin1String(key));
    if (text.endsWith(QLatin1Char(':')))
        text = text.left(text.size() - 1).trimmed();
    return text + QStringLiteral(" : ");
}

// The typed port, or 0 when it is not one.
int portOf(const QString& text)
{
    bool ok = false;
    // 0 can stand for failure because it is outside the accepted range: " 8080 " gives 8080, while
    // "80a", "70000" and an empty text give 0.
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

} // namespace

ProxySettingsWidget::ProxySettingsWidget(QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_ui(new Ui::ProxySettingsWidget)
{
    setOKCancelButton(OkCancelButtons);
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"),
                    QString());
    // The form is laid out on a plain holder widget, which then becomes the frame's content, so
    // the frame's own layout is left alone.
    QSharedPointer<QWidget> content(new QWidget);
    m_ui->setupUi(content.data());
    setWidget(content, false);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull())
        setWindowFlags(edition->getPopupBorderPolicy());

    const core::Proxy stored = core::DesktopSettings::getProxy();
    if (!stored.useProxy) {
        m_ui->no_proxy_radio->setChecked(true);
    } else if (stored.automatic) {
        m_ui->auto_detect_proxy_radio->setChecked(true);
    } else {
        m_ui->manual_proxy_radio->setChecked(true);
        // Only a stored manual proxy fills the fields; with the other two choices they start
        // empty.
        m_ui->port_edit->setText(QString::number(stored.port));
        m_ui->address_edit->setText(stored.host);
    }
    // The radio button was set before the connection below exists, so the slot is run once by hand
    // to give the fields and the OK button their first state.
    slot_manageManualProxyDisplay(m_ui->manual_proxy_radio->isChecked());
    // Watching the manual button is enough: a move between the other two choices changes neither
    // the fields nor the OK button.
    connect(m_ui->manual_proxy_radio, &QRadioButton::toggled, this,
            &ProxySettingsWidget::slot_manageManualProxyDisplay);
    connect(m_ui->address_edit, &QLineEdit::textChanged, this, &ProxySettingsWidget::slot_checkFields);
    connect(m_ui->port_edit, &QLineEdit::textChanged, this, &ProxySettingsWidget::slot_checkFields);
    slot_localize();
}

ProxySettingsWidget::~ProxySettingsWidget() = default;

void ProxySettingsWidget::slot_manageManualProxyDisplay(bool isChecked)
{
    m_ui->address_edit->setEnabled(isChecked);
    m_ui->port_edit->setEnabled(isChecked);
    // The choice alone can change whether OK is allowed, with no text edited, so the check runs
    // here too.
    slot_checkFields();
}

void ProxySettingsWidget::slot_checkFields()
{
    // A manual proxy without a host or a usable port would be stored while
    // the engine kept its former proxy.
    const bool manual = m_ui->manual_proxy_radio->isChecked();
    activateOkButton(
        !manual || (!m_ui->address_edit->text().trimmed().isEmpty() && portOf(m_ui->port_edit->text()) != 0));
}

void ProxySettingsWidget::slot_clickOkButton()
{
    // Starts as "no proxy" with empty user and password; each branch sets just what differs, so
    // automatic stays false for a manual proxy.
    core::Proxy setting(false, false, QString(), 0, QString(), QString());
    if (m_ui->no_proxy_radio->isChecked()) {
        setting.useProxy = false;
    } else if (m_ui->auto_detect_proxy_radio->isChecked()) {
        setting.useProxy = true;
        setting.automatic = true;
    } else if (m_ui->manual_proxy_radio->isChecked()) {
        setting.host = m_ui->address_edit->text().trimmed();
        setting.port = portOf(m_ui->port_edit->text());
        // The same condition as in slot_checkFields, tested again before anything changes: a bad
        // host or port leaves the dialog open and the account logged in.
        if (setting.host.isEmpty() || setting.port == 0)
            return;
        setting.useProxy = true;
    }

    const QSharedPointer<controller::OnlineBackupController> online =
        controller::OnlineBackupController::getInstance();
    if (!online.isNull())
        online->logout();
    const QSharedPointer<AppActionController> app = AppActionController::getInstance();
    if (!app.isNull())
        app->setProxy(setting);
    core::DesktopSettings::setProxy(setting);
    QDialog::accept();
}

void ProxySettingsWidget::slot_localize()
{
    m_ui->proxy_explanation_label->setText(AppActionController::translate(QStringLiteral("QT_PROXY_LABEL")));
    m_ui->proxy_groupBox->setTitle(AppActionController::translate(QStringLiteral("QT_PROXY_SETTINGS")));
    m_ui->no_proxy_radio->setText(AppActionController::translate(QStringLiteral("QT_PROXY_RADIO_NO_PROXY")));
    m_ui->manual_proxy_radio->setText(
        AppActionController::translate(QStringLiteral("QT_PROXY_RADIO_MANUAL_PROXY")));
    m_ui->auto_detect_proxy_radio->setText(
        AppActionController::translate(QStringLiteral("QT_PROXY_RADIO_AUTO_PROXY")));
    m_ui->address_label->setText(fieldLabel("QT_PROXY_ADDRESS_LABEL"));
    m_ui->port_label->setText(fieldLabel("QT_PROXY_PORT_LABEL"));
    // The two fields stand one under the other.
    const int labels = qMax(m_ui->address_label->sizeHint().width(), m_ui->port_label->sizeHint().width());
    m_ui->address_label->setMinimumWidth(labels);
    m_ui->port_label->setMinimumWidth(labels);
}

} // namespace view
} // namespace qx
