/*
 * Builds the label text for each kind of message and fits the frame around it. Each setter stores
 * in m_refill a call to itself with the same arguments, then writes the label, through showText()
 * or directly. slot_localize() runs the stored call, so texts, links and page addresses are worked
 * out afresh for the current language. Links are built by anchor() from support pages or from
 * engine answers that enginePage() has checked. A click comes back through openLink(), which tests
 * the address once more before the desktop opens it.
 */
#include "view/frame/MessageDialog.h"

#include "branding/BrandingSingleton.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/IActionController.h"
#include "core/Tools.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include <qxBackup.h>

namespace qx {
namespace view {

using core::AppActionController;
using core::tools::richTextEscaped;

namespace {

// The label keeps this width for every message; only its height follows the text.
const int kLabelWidth = 400;
const int kLabelBaseHeight = 50;

const char* const kExpiredKey = "QT_BACKUP_BCKP_ONLINE_POPUP_ACCOUNT_EXPIRED";
const char* const kQuotaKey = "QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED";
const char* const kVisitKey = "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_BACKUP_BTN_VISIT";

QString translated(const char* key)
{
    return AppActionController::translate(QLatin1String(key));
}

// The message as rich text: escaped, its line breaks kept (CR LF or LF).
QString richLines(const QString& message)
{
    // Escaping comes first, or the break tags added below would be escaped too and shown as text.
    // The CR LF pair is replaced before the lone LF, which would otherwise leave a stray CR in
    // front of each break.
    QString rich = richTextEscaped(message);
    rich.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    rich.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return rich;
}

// "(Error 12)" in the current language, not yet escaped.
QString errorCodeText(int code)
{
    return QLatin1Char('(') + translated("QT_BACKUP_BCKP_EVENTLOGGER_LEVEL") + QLatin1Char(' ') +
           QString::number(code) + QLatin1Char(')');
}

bool isHttpsAddress(const QString& text)
{
    // QUrl lowers the scheme's case when it parses, so an address written with HTTPS passes as
    // well. An empty answer is not a valid URL and fails here.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// An engine page address: asked only while no engine error is pending, kept
// only when it is an https address; an error the request left is cleared.
QUrl enginePage(const std::function<QString()>& ask)
{
    // An error already pending belongs to an earlier engine call: it is left for its own reader
    // and the page is not asked for. Because of this test, an error found after ask() can only
    // come from the request, and clearing it loses nothing else.
    if (qxBackup_IsErrorSet() != 0)
        return QUrl();
    const QString answer = ask();
    if (qxBackup_IsErrorSet() != 0)
        qxBackup_ClearLastError();
    return isHttpsAddress(answer) ? QUrl(answer, QUrl::StrictMode) : QUrl();
}

QString loginLink()
{
    // A null answer becomes an empty string, which enginePage() turns into an empty address and so
    // into no link.
    const wchar_t* answer = qxBackup_OnlineGetLoginLink();
    return answer != nullptr ? QString::fromWCharArray(answer) : QString();
}

} // namespace

MessageDialog::MessageDialog(QWidget* parent) : QxWindow(parent, true, false, NoButton, false)
{
    setOKCancelButton(OkCancelButtons);
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"),
                    QString());
    // These flags replace the ones QxWindow's init() set, so they must come after the base
    // constructor has run.
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull())
        setWindowFlags(edition->getPopupBorderPolicy());

    // The label is held by this pointer and by the frame's content pointer, set in setWidget().
    // QxWindow's destructor takes it out of the frame's children first, so the last pointer
    // deletes it once.
    m_label.reset(new QLabel);
    m_label->setObjectName(QStringLiteral("info"));
    m_label->setTextFormat(Qt::AutoText);
    m_label->setWordWrap(true);
    // Links open only through openLink, which accepts web addresses alone.
    m_label->setOpenExternalLinks(false);
    m_label->setGeometry(0, 0, kLabelWidth, kLabelBaseHeight);
    // The margin applies on all sides, so 360 of the 400 pixels are left for a line of text.
    m_label->setMargin(20);
    connect(m_label.data(), &QLabel::linkActivated, this, &MessageDialog::openLink);
    setWidget(m_label);

    if (!edition.isNull() && edition->getProductLine() == branding::IBranding::PRODUCT_LINE_BACKUP)
        setCloseButtonVisible(false);
    m_linkStyle = edition.isNull() ? QString() : edition->getTextColor(TEXT_LINK);
}

void MessageDialog::setInfo(const QString& text, bool translateIt)
{
    // The arguments are captured by value because the call may be repeated long after the caller's
    // strings are gone. For a key, the key itself is kept and not its translation, so a repeat
    // reads the new language.
    m_refill = [this, text, translateIt] { setInfo(text, translateIt); };
    const QString message = translateIt ? AppActionController::translate(text) : text;
    resizeMessage(message);

    const QString contact = translated("MORVANE_CONTACT_LINK");
    // An empty contact text has to be ruled out first, since every string contains the empty one.
    if (!contact.isEmpty() && message.contains(contact)) {
        QString rich = richLines(message) + QLatin1String("<br/>");
        const QString link = QLatin1String("<br/>") + anchor(supportPage(), contact);
        // The message in rich is already escaped, so the contact text is searched for in its
        // escaped form. If it is still not found, for example because it holds a line break that
        // richLines() changed, the link goes at the end instead.
        const QString escapedContact = richTextEscaped(contact);
        if (rich.contains(escapedContact))
            rich.replace(escapedContact, link);
        else
            rich += link;
        showText(rich, Qt::RichText);
        return;
    }

    QStringList links; // each with the line breaks that lead to it
    // The comparison is with the key the caller passed, not with the shown message, so an already
    // translated text gets no account links.
    if (text == QLatin1String(kExpiredKey) || text == QLatin1String(kQuotaKey)) {
        const QSharedPointer<core::IActionController> controller =
            core::ActionControllerLazyFactory::getActionController();
        if (!controller.isNull()) {
            // The lambda holds the controller by reference, which is sound because enginePage()
            // calls it before returning.
            const QUrl purchase =
                enginePage([&controller] { return controller->onlineGetPurchaseLink(true); });
            if (!purchase.isEmpty())
                links << QLatin1String("<br/>") + anchor(purchase, translated("QT_BCKP_ONLINE_BUY_MORE_SPACE"));
            if (text == QLatin1String(kQuotaKey)) {
                const QUrl files =
                    enginePage([&controller] { return controller->onlineGetSearchLink(false); });
                if (!files.isEmpty())
                    links << QLatin1String("<br/>") +
                                 anchor(files, translated("QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA"));
            }
        }
    } else if (text == QLatin1String(kVisitKey)) {
        const QUrl login = enginePage(&loginLink);
        if (!login.isEmpty())
            links << QLatin1String("<br/><br/>") +
                         anchor(login, translated("QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA"));
    } else {
        showText(message, translateIt ? Qt::AutoText : Qt::PlainText);
        return;
    }
    // With no page available the list is empty and the message appears alone, still as rich text.
    showText(richLines(message) + links.join(QString()), Qt::RichText);
}

void MessageDialog::setInfo(const QStringList& keys)
{
    m_refill = [this, keys] { setInfo(keys); };
    QString message;
    // Nothing is put between the translations: two keys giving "A" and "B" show "AB", so any space
    // or break must be in the catalogue texts.
    for (const QString& key : keys)
        message += AppActionController::translate(key);
    resizeMessage(message);
    showText(message, Qt::AutoText);
}

void MessageDialog::setInfoWithErrorCode(const QString& text, int code, bool translateIt)
{
    m_refill = [this, text, code, translateIt] { setInfoWithErrorCode(text, code, translateIt); };
    const QString message = (translateIt ? AppActionController::translate(text) : text) + errorCodeText(code);
    resizeMessage(message);
    showText(message, translateIt ? m_label->textFormat() : Qt::PlainText);
}

void MessageDialog::setContactLinkMessage(const QString& key)
{
    m_refill = [this, key] { setContactLinkMessage(key); };
    // The label is written directly, without resizeMessage(), so it keeps the size it had.
    m_label->setTextFormat(Qt::RichText);
    m_label->setText(anchor(supportPage(), AppActionController::translate(key)));
}

void MessageDialog::setCriticalError(int code)
{
    m_refill = [this, code] { setCriticalError(code); };
    QString rich = anchor(supportPage(), translated("QT_BACKUP_BCKP_G_CONTACT_SUPPORT"));
    // Zero and negative codes show the support link alone. The code text is escaped because it
    // joins rich text.
    if (code > 0)
        rich += richTextEscaped(errorCodeText(code));
    m_label->setTextFormat(Qt::RichText);
    m_label->setText(rich);
}

void MessageDialog::setMessageWithURL(const QString& decoratedText)
{
    m_refill = [this, decoratedText] { setMessageWithURL(decoratedText); };
    resizeMessage(decoratedText);
    showText(decoratedText, Qt::RichText);
}

void MessageDialog::setTranslatedInfo(const QString& text)
{
    m_refill = [this, text] { setTranslatedInfo(text); };
    // Neither format nor size is touched: the text is read in the format the label last had.
    m_label->setText(text);
}

void MessageDialog::resizeMessage(const QString& text)
{
    const int lineFeeds = text.count(QLatin1Char('\n'));
    // Two line feeds give 100 + 2 * 25 = 150 pixels. Setting the same label as content again makes
    // the frame take the new size.
    const int height = 2 * kLabelBaseHeight + lineFeeds * (kLabelBaseHeight / 2);
    m_label->setGeometry(m_label->x(), m_label->y(), kLabelWidth, height);
    setWidget(m_label);
}

void MessageDialog::showText(const QString& text, Qt::TextFormat format)
{
    m_label->setTextFormat(format);
    m_label->setText(text);
    // A long text wraps onto more lines than its line feeds tell.
    m_label->ensurePolished();
    // Polishing has applied the style sheet's font by now, so the measure is the real one. If a
    // message without line feeds needs 180 pixels, the label grows from 100 to 180, and a frame
    // not yet shown is fitted to that by resizeMe().
    const int needed = m_label->heightForWidth(kLabelWidth);
    if (needed > m_label->height()) {
        m_label->setGeometry(m_label->x(), m_label->y(), kLabelWidth, needed);
        resizeMe();
    }
}

void MessageDialog::slot_localize()
{
    // A header kind chosen earlier is set again, which translates its title; a negative value
    // means the product name is the title.
    if (typeMessage() >= 0)
        setTypeTitleMessage(static_cast<TypeMessage>(typeMessage()));
    else
        setTitle(translated("PRODUCTNAME"));
    // A copy: setting the message again replaces m_refill.
    const std::function<void()> refill = m_refill;
    if (refill)
        refill();
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"),
                    QString());
}

void MessageDialog::slot_quitApplication()
{
    // Unlike the base version, this emits no signal_windowClosed.
    close();
}

void MessageDialog::closeEvent(QCloseEvent* event)
{
    // Replaces the base handler, which ignores the event and announces the closing; here the
    // window system's request simply closes the box.
    event->accept();
}

void MessageDialog::openLink(const QString& link)
{
    // The label can also hold anchors that anchor() did not make, from catalogue or decorated
    // texts, so the address is tested here. Relative addresses, other schemes and an empty support
    // page do nothing.
    const QUrl url(link, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (url.isValid() && web && !url.host().isEmpty())
        QDesktopServices::openUrl(url);
}

QString MessageDialog::anchor(const QUrl& address, const QString& text) const
{
    // Qt reads a single-quoted attribute as it stands (no entities), so the
    // address goes fully percent-encoded, its quotes too: nothing in it can
    // end the attribute.
    QString href = QString::fromLatin1(address.toEncoded());
    href.replace(QLatin1Char('\''), QLatin1String("%27"));
    // The style stands in a single-quoted attribute too, so a quote inside it would end the
    // attribute early; it is dropped.
    QString style = m_linkStyle;
    style.remove(QLatin1Char('\''));
    return QLatin1String("<a href='") + href + QLatin1String("' style='") + style + QLatin1String("'>") +
           richTextEscaped(text) + QLatin1String("</a>");
}

QUrl MessageDialog::supportPage() const
{
    // Edition and language are read at each call, so a refill after a language change links the
    // page for the new language. Without an edition the address is empty.
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Before a language is chosen the page comes in the site's own language.
    return edition.isNull() ? QUrl()
                            : edition->getRedirectWebPage(QStringLiteral("support_orbeli"),
                                                          core::AppActionController::getInstance()->getLanguage());
}

} // namespace view
} // namespace qx
