#pragma once
// The campaign page: a marketing campaign of the online service shown as a
// web page in the frame, with OK and a do-not-show-again box.
//
// The engine's update service announces campaigns as
// "marketing_campaign_check" events (AppActionController::
// getMarketingCampainResponse keeps their texts): <event
// type="marketing_campaign_check"> with <id>, <title>, <language> and <url>.
// load(events) keeps the first campaign in the current language; when none
// matches, each field comes from the last campaign that had it. Kept values
// stay between calls until a campaign replaces them (the main window reuses
// one page). isCampaignAvailable(events) says whether any campaign is not
// excluded by the current profile's options, whatever its language.
//
// loadWebMarketing() loads the kept address. Only an https address is
// loaded; any other leaves the page empty and the window hidden. The page
// runs JavaScript (campaign pages need it) but no plug-ins, no windows
// opened by scripts, no clipboard and no access from local content. The
// window stays hidden until the page has loaded, and shows each time a load
// ends well: the HTTP answer a success (an error page such as a 404 or an
// unreachable server keeps it hidden, without a message). Links are never
// followed inside: an http or https link opens in the desktop's browser,
// any other is dropped.
//
// OK with the box ticked adds the campaign's id to the current profile's
// exclusion list and saves the profile's options through the engine;
// unticked, nothing is saved. A close by the window system accepts too,
// recording nothing. Window-modal over its parent (the main window).
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QNetworkReply;

namespace Ui {
class WebDisplayWidget;
}

namespace qx {
namespace view {

class MarketingCampaign : public QxWindow {
    Q_OBJECT

  public:
    explicit MarketingCampaign(QWidget* parent = nullptr);
    ~MarketingCampaign() override;

    void load(const QStringList& events);
    static bool isCampaignAvailable(const QStringList& events);
    void loadWebMarketing();

    QString campaignId() const { return m_id; }
    QString campaignLanguage() const { return m_language; }
    QString campaignAddress() const { return m_address; }

  signals:
    void signal_languageChanged();

  public slots:
    void slot_okMarketing();
    void slot_localize();
    void slot_linkClicked(const QUrl& url);

  private slots:
    void slot_show(bool ok);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void noteReply(QNetworkReply* reply);

    std::unique_ptr<Ui::WebDisplayWidget> m_ui;
    QString m_id;
    QString m_language;
    QString m_address;
    // The HTTP status of the page's own last answer; 0 before one.
    int m_pageStatus = 0;
};

} // namespace view
} // namespace qx
