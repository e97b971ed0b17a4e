/*
 * Picks a campaign out of event texts, loads its page into a web view and shows the window only
 * when that page arrived well. load() fills the kept id, language and address, and
 * loadWebMarketing() then uses the address, so it has to come second. While the page loads,
 * noteReply() records the HTTP status and slot_show() reads it at the end of the load. The kept id
 * is needed again when the user confirms with the box ticked, to exclude that campaign in the
 * current profile.
 */
#include "view/login/MarketingCampaign.h"

#include "ui_WebDisplayWidget.h"

#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/IActionController.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtWebKit/QWebSettings>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

const char kCampaignType[] = "marketing_campaign_check";

// The event element of a campaign's text, or a null element.
QDomElement campaignEvent(const QString& text)
{
    // Text that is not well-formed XML, a root element of another name and another type attribute
    // all give the same null element, so callers need a single test.
    QDomDocument document;
    if (!document.setContent(text))
        return QDomElement();
    const QDomElement event = document.firstChildElement(QStringLiteral("event"));
    if (event.isNull() || event.attribute(QStringLiteral("type")) != QLatin1String(kCampaignType))
        return QDomElement();
    return event;
}

} // namespace

MarketingCampaign::MarketingCampaign(QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_ui(new Ui::WebDisplayWidget)
{
    setObjectName(QStringLiteral("MarketingCampaign"));
    setOKCancelButton(OkButton);
    // This pointer ends with the constructor, so the frame has to hold the content from setWidget
    // on: the pointers in m_ui lead into it.
    QSharedPointer<QWidget> content(new QWidget);
    m_ui->setupUi(content.data());
    setWidget(content, false);

    // The view's own settings: what a campaign page may do.
    QWebSettings* settings = m_ui->webFrame->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    // Without delegation the view would follow a clicked link itself and linkClicked would not be
    // emitted, leaving slot_linkClicked unused.
    m_ui->webFrame->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);

    connect(m_ui->webFrame, &QWebView::linkClicked, this, &MarketingCampaign::slot_linkClicked);
    connect(this, &QxWindow::signal_clickOkButton, this, &MarketingCampaign::slot_okMarketing);
    connect(m_ui->webFrame, &QWebView::loadFinished, this, &MarketingCampaign::slot_show);
    connect(m_ui->webFrame->page()->networkAccessManager(), &QNetworkAccessManager::finished, this,
            &MarketingCampaign::noteReply);

    // Qt applies a change of modality only to a window that is not visible, so the window is
    // hidden before the next line.
    hide();
    setWindowModality(Qt::WindowModal);
    slot_localize();
}

MarketingCampaign::~MarketingCampaign()
{
    // The web view goes with the frame's widgets, after this part of the
    // object: a load or a reply ending then reached a slot of a
    // half-destroyed window.
    disconnect(m_ui->webFrame->page()->networkAccessManager(), nullptr, this, nullptr);
    disconnect(m_ui->webFrame, nullptr, this, nullptr);
}

void MarketingCampaign::load(const QStringList& events)
{
    const QString language = AppActionController::getInstance()->getLanguage();
    // On a fresh page with "en" as the current language, campaigns in "fr", "en" and "de" run like
    // this: the first fills the fields, the second overwrites them and matches, and the third is
    // not read. With "fr" and "de" alone nothing matches, and the values of "de" remain.
    for (const QString& text : events) {
        const QDomElement event = campaignEvent(text);
        if (!event.isNull()) {
            const QDomElement id = event.firstChildElement(QStringLiteral("id"));
            const QDomElement lang = event.firstChildElement(QStringLiteral("language"));
            const QDomElement url = event.firstChildElement(QStringLiteral("url"));
            if (!id.isNull())
                m_id = id.text();
            if (!lang.isNull())
                m_language = lang.text();
            if (!url.isNull())
                m_address = url.text();
        }
        if (m_language == language)
            break;
    }
}

bool MarketingCampaign::isCampaignAvailable(const QStringList& events)
{
    if (events.isEmpty())
        return false;
    // The cast gives null for a missing profile and for one that is not a backup profile. Options
    // are then null as well, and the first campaign with an id counts as available.
    const QSharedPointer<model::BackupProfileModel> profile =
        model::ModelLazyFactory::getLoginProfileModel()->getProfile().dynamicCast<model::BackupProfileModel>();
    const QSharedPointer<model::BackupOptionsModel> options =
        profile.isNull() ? QSharedPointer<model::BackupOptionsModel>() : profile->getOptionModel();
    for (const QString& text : events) {
        // A null element has null children, so this one test passes over texts that are no
        // campaign as well as campaigns without an id, which no exclusion could name.
        const QDomElement id = campaignEvent(text).firstChildElement(QStringLiteral("id"));
        if (id.isNull())
            continue;
        if (options.isNull() || !options->isCampaignMarketingExcluded(id.text()))
            return true;
    }
    return false;
}

void MarketingCampaign::loadWebMarketing()
{
    setTitle(AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    // Only a page over TLS: the address comes from the network.
    const QUrl address(m_address, QUrl::StrictMode);
    // An empty kept address is invalid and ends here too. QUrl stores the scheme in lower case, so
    // the comparison holds however it was written.
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty())
        return;
    // Cleared before the load starts, so that a 200 left by an earlier page cannot make
    // slot_show() show this one.
    m_pageStatus = 0;
    m_ui->webFrame->load(address);
}

void MarketingCampaign::noteReply(QNetworkReply* reply)
{
    // The manager reports the replies to all of the page's requests; those that another object
    // started, such as an embedded frame, leave the status alone.
    if (reply->request().originatingObject() != m_ui->webFrame->page()->mainFrame())
        return;
    // Qt reports a 404 as an error, so it gives 0, just as an unreachable host does. A redirect is
    // no error: a 301 is stored as 301, which slot_show() refuses, until the reply to the followed
    // request replaces it.
    m_pageStatus = reply->error() == QNetworkReply::NoError
                       ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                       : 0;
}

void MarketingCampaign::slot_show(bool ok)
{
    // WebKit ends the load of an error page well too: the answer decides.
    if (ok && m_pageStatus >= 200 && m_pageStatus < 300)
        show();
}

void MarketingCampaign::slot_linkClicked(const QUrl& url)
{
    // A scheme such as "file" or "mailto" fails both comparisons, and the click then has no
    // effect.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        QDesktopServices::openUrl(url);
}

void MarketingCampaign::slot_okMarketing()
{
    if (!m_ui->notShowAgain->isChecked() || m_id.isEmpty())
        return;
    const QSharedPointer<core::IActionController> controller =
        core::ActionControllerLazyFactory::getActionController(0);
    const QSharedPointer<model::ProfileModel> profile = model::ModelLazyFactory::getLoginProfileModel()->getProfile();
    // Both are tested before the profile is touched, so an exclusion is not added to the model
    // when there is no controller to save it.
    if (controller.isNull() || profile.isNull())
        return;
    profile->addCampaignMarketingExclusion(m_id);
    controller->saveOptions(profile, true);
}

void MarketingCampaign::closeEvent(QCloseEvent* event)
{
    // A close by the window system is an accepted page, nothing recorded.
    event->accept();
    // Gives the dialog an accepted result, where QDialog's own close handler would reject.
    accept();
}

void MarketingCampaign::slot_localize()
{
    m_ui->notShowAgain->setText(AppActionController::translate(QStringLiteral("QT_SYNC_DO_NOT_SHOW_AGAIN")));
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"), QString());
    emit signal_languageChanged();
}

} // namespace view
} // namespace qx
