/*
 * Builds or checks a web address and hands it to the desktop's browser, one function for the
 * edition's pages and one for engine addresses.
 */
#include "view/online/OnlineLinks.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"

#include <QDesktopServices>
#include <QUrl>
#include <QUrlQuery>

namespace qx {
namespace view {

void openRedirectPage(const QString& key, const QList<QPair<QString, QString>>& query)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QSharedPointer<core::AppActionController> app = core::AppActionController::getInstance();
    if (edition.isNull() || app.isNull())
        return;
    QUrl address = edition->getRedirectWebPage(key, app->getLanguage());
    if (!query.isEmpty()) {
        // Starting from the address keeps the query it already has, because setQuery replaces the
        // whole query; a key already present is added a second time.
        QUrlQuery items(address);
        for (const QPair<QString, QString>& item : query)
            items.addQueryItem(item.first, item.second);
        address.setQuery(items);
    }
    QDesktopServices::openUrl(address);
}

bool openEngineLink(const QString& text)
{
    const QUrl address(QUrl(text.trimmed()).toString(QUrl::None));
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty())
        return false;
    QDesktopServices::openUrl(address);
    return true;
}

} // namespace view
} // namespace qx
