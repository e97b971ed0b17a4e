// The campaign page over the fake engine (texts "T(key)"): which campaign
// load() keeps, the exclusion test, what OK saves, and, offscreen, the web
// view over a loopback HTTPS server whose certificate a test authority
// issued (added to Qt's default TLS configuration): a page that loads shows
// the window, an error page or an unreachable server keeps it hidden, other
// schemes load nothing, and clicked links go to the desktop only for http
// and https.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "support/TestCertificateAuthority.h"
#include "view/login/MarketingCampaign.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QtWebKit/QWebElement>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <openssl/bio.h>
#include <openssl/pem.h>

using qx::core::AppActionController;
using qx::test::child;
using qx::view::MarketingCampaign;

namespace {

// Builds one event. A null string leaves its element out altogether, while an empty but non-null
// one would write an empty element, so the tests pass QString() for "has none". The arguments go
// in unescaped and must not contain characters such as & or <.
QString campaign(const QString& id, const QString& language, const QString& url)
{
    QString text = "<event type=\"marketing_campaign_check\">";
    if (!id.isNull())
        text += "<id>" + id + "</id>";
    text += "<title>Spring offer</title>";
    if (!language.isNull())
        text += "<language>" + language + "</language>";
    if (!url.isNull())
        text += "<url>" + url + "</url>";
    return text + "</event>";
}

// Pages over TLS on the loopback: "/ok" a page with two links, "/missing"
// a 404 error page; every other path 404 too.
class HttpsPages : public QTcpServer {
  public:
    // Turns the certificate and its OpenSSL key into Qt's types, then starts to listen. The
    // members must be set before the first connection, since each socket takes them from here.
    HttpsPages(const qx::test::TestCertificate& certificate)
        : m_certificate(QByteArray::fromStdString(certificate.certificatePem()))
    {
        // The key goes through memory as PEM text, a form QSslKey can read. No cipher or
        // passphrase is given, so the text is not encrypted and needs none to be read back.
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, certificate.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        // data then points into the memory of the BIO and does not belong to this code. The
        // QByteArray below makes its own copy, which is why the BIO may be freed only after it.
        const long size = BIO_get_mem_data(bio, &data);
        // The algorithm is named, not detected, so the certificate passed in has to come with an
        // elliptic curve key.
        m_key = QSslKey(QByteArray(data, int(size)), QSsl::Ec);
        BIO_free(bio);
        // No port is given, so the system picks a free one; url() asks for it afterwards.
        listen(QHostAddress::LocalHost);
    }

    QString url(const char* path) const
    {
        return QString("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

    // Goes up once a request's headers are complete, so after the TLS handshake. A bare
    // connection, or plain HTTP sent to this port, leaves it unchanged.
    int requests = 0;

  protected:
    // Overridden to put the raw descriptor into a QSslSocket, where the base class would create a
    // plain QTcpSocket.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        // A request may arrive in several pieces. The lambda holds this buffer, so it lives as
        // long as the connection and gathers the pieces across calls.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            // An empty line ends the headers. Until it has come, the handler returns and waits for
            // the next readyRead.
            if (!request->contains("\r\n\r\n"))
                return;
            ++requests;
            // "GET /ok HTTP/1.1" splits at the spaces into "GET", "/ok" and "HTTP/1.1", so the
            // path is piece 1. value() gives an empty array when there is no such piece, which
            // then leads to the 404 page.
            const QByteArray path = request->split(' ').value(1);
            const bool ok = path == "/ok";
            // The links are blocks of fixed size in a body without margin, so each has a large,
            // known area that a test can click in the middle.
            const QByteArray body =
                ok ? QByteArray("<html><body style='margin:0'>"
                                "<a id='out' href='https://www.orbeli.example/offer' "
                                "style='display:block;width:300px;height:60px'>Offer</a>"
                                "<a id='local' href='file:///etc/passwd' "
                                "style='display:block;width:300px;height:60px'>Local</a></body></html>")
                   : QByteArray("<html><body>Not found</body></html>");
            socket->write((ok ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 404 Not Found\r\n")) +
                          "Content-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // One request per connection, as the header announces. The call lets the bytes still
            // queued go out before it closes.
            socket->disconnectFromHost();
        });
        // deleteLater, not delete, because the signal comes from the socket itself, which is still
        // running its own code at that point.
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Comes last: certificate, key and handlers are in place before the handshake begins.
        socket->startServerEncryption();
    }

  private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// Makes a profile the current one and returns the same object, so a test can look in it for what
// the page recorded. It is called after init(), which resets the engine and the factory.
QSharedPointer<qx::model::BackupProfileModel> currentVault()
{
    QSharedPointer<qx::model::BackupProfileModel> vault(new qx::model::BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName("My Vault");
    // As the engine writes every profile: an exclusion list, empty.
    QDomDocument document;
    document.setContent(QString("<marketing><blacklist/><tutorial show=\"true\"/></marketing>"));
    vault->getOptionModel()->setMarketingOptions(document.documentElement());
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
    return vault;
}

// Waits (bounded) for the page's load to end.
bool loadEnds(MarketingCampaign& page)
{
    // The spy is set up after the load was asked for. The caller must not run the event loop in
    // between, or the signal could pass unseen and the wait would last the full 20 seconds and
    // return false.
    QSignalSpy finished(child<QWebView>(page, "webFrame"), &QWebView::loadFinished);
    return finished.wait(20000);
}

} // namespace

class MarketingCampaignTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void keptCampaign_data();
    void keptCampaign();
    void leftoversStayBetweenCalls();
    void availability();
    void okWithTheBoxSavesTheExclusion_data();
    void okWithTheBoxSavesTheExclusion();
    void aCloseAcceptsWithoutRecording();
    void aLoadedPageShowsTheWindow();
    void anErrorPageOrNoServerKeepsItHidden_data();
    void anErrorPageOrNoServerKeepsItHidden();
    void otherSchemesLoadNothing_data();
    void otherSchemesLoadNothing();
    void linksGoOutsideOnlyForTheWeb();

  private:
    // Both are made once in initTestCase() and serve all tests, so the server's port and its
    // trusted issuer stay the same in each row.
    std::unique_ptr<qx::test::TestCertificateAuthority> m_authority;
    std::unique_ptr<HttpsPages> m_pages;
};

// Runs once, before the data functions too, which is why those can already ask the server for
// addresses.
void MarketingCampaignTest::initTestCase()
{
    m_authority.reset(new qx::test::TestCertificateAuthority);
    m_pages.reset(new HttpsPages(m_authority->issue({"127.0.0.1", "localhost"})));
    QVERIFY(m_pages->isListening());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The authority is added to the present list, not put in its place. The default configuration
    // holds for the whole process, so this has to happen before a page opens its first connection.
    QList<QSslCertificate> authorities = tls.caCertificates();
    authorities << QSslCertificate(QByteArray::fromStdString(m_authority->certificatePem()));
    tls.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(tls);
}

void MarketingCampaignTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::make("LOCKVANEBRELLON");
    // "EN" is the current language that the rows of keptCampaign_data() are built around.
    AppActionController::getInstance()->setLanguage("EN");
    qx::test::clearOpenedUrls();
}

void MarketingCampaignTest::keptCampaign_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("url");
    // Number 11 is in French and is passed over, 12 is the first English one and is kept, and 13,
    // also English, comes too late to replace it.
    QTest::newRow("the second in the current language")
        << QStringList{campaign("11", "FR", "https://a.example/fr"), campaign("12", "EN", "https://a.example/en"),
                       campaign("13", "EN", "https://a.example/en2")}
        << "12" << "EN" << "https://a.example/en";
    // Without a match each campaign read replaces the one before, so 14 remains although its
    // language is not the current one.
    QTest::newRow("none in the current language: the last")
        << QStringList{campaign("11", "FR", "https://a.example/fr"), campaign("14", "DE", "https://a.example/de")}
        << "14" << "DE" << "https://a.example/de";
    // Number 15 replaces the id and the address of 11, but has no language element to replace "FR"
    // with, so the kept values are a mix of two events.
    QTest::newRow("without a language: the former one's stays")
        << QStringList{campaign("11", "FR", "https://a.example/fr"), campaign("15", QString(), "https://a.example/x")}
        << "15" << "FR" << "https://a.example/x";
    // Four ways to be ignored: another event type, broken XML, an empty text, and the right type
    // on an element that is not an event. The last carries an id, so reading it by type alone
    // would show up.
    QTest::newRow("not campaigns, not XML")
        << QStringList{"<event type=\"update_available\"><id>9</id></event>", "<event", "",
                       "<other type=\"marketing_campaign_check\"><id>8</id></other>"}
        << "" << "" << "";
}

void MarketingCampaignTest::keptCampaign()
{
    QFETCH(QStringList, events);
    QFETCH(QString, id);
    QFETCH(QString, language);
    QFETCH(QString, url);
    // A new page for each row, since a page keeps its values from one load() to the next.
    MarketingCampaign page;
    page.load(events);
    QCOMPARE(page.campaignId(), id);
    QCOMPARE(page.campaignLanguage(), language);
    QCOMPARE(page.campaignAddress(), url);
}

void MarketingCampaignTest::leftoversStayBetweenCalls()
{
    MarketingCampaign page;
    page.load({campaign("21", "FR", "https://a.example/fr")});
    // Both id and language are left out, so only the address can change. This is the carry-over
    // within one list, seen here across two calls.
    page.load({campaign(QString(), QString(), "https://a.example/new")});
    QCOMPARE(page.campaignId(), QString("21"));
    QCOMPARE(page.campaignLanguage(), QString("FR"));
    QCOMPARE(page.campaignAddress(), QString("https://a.example/new"));
    // A matching campaign later replaces all three.
    page.load({campaign("22", "EN", "https://a.example/en")});
    QCOMPARE(page.campaignId(), QString("22"));
}

void MarketingCampaignTest::availability()
{
    const QSharedPointer<qx::model::BackupProfileModel> vault = currentVault();
    // The test call takes no vault as an argument; the exclusion counts because currentVault()
    // made this profile the current one.
    vault->addCampaignMarketingExclusion("31");
    QVERIFY(!MarketingCampaign::isCampaignAvailable({}));
    QVERIFY(!MarketingCampaign::isCampaignAvailable({campaign("31", "EN", "https://a.example/")}));
    // The language does not matter.
    QVERIFY(MarketingCampaign::isCampaignAvailable(
        {campaign("31", "EN", "https://a.example/"), campaign("32", "JA", "https://a.example/")}));
    // A campaign without an id does not count as available, and a text that is not XML is skipped
    // without spoiling the rest.
    QVERIFY(!MarketingCampaign::isCampaignAvailable({campaign(QString(), "EN", "https://a.example/"), "junk"}));
}

void MarketingCampaignTest::okWithTheBoxSavesTheExclusion_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::newRow("ticked") << true;
    QTest::newRow("unticked") << false;
}

void MarketingCampaignTest::okWithTheBoxSavesTheExclusion()
{
    QFETCH(bool, ticked);
    const QSharedPointer<qx::model::BackupProfileModel> vault = currentVault();
    MarketingCampaign page;
    page.load({campaign("41", "EN", "https://a.example/")});
    page.show();
    child<QCheckBox>(page, "notShowAgain")->setChecked(ticked);
    // Cleared right before the click, so the calls found below come from OK and not from the
    // set-up.
    qx::fake::clearCalls();
    child<QPushButton>(page, "okButton")->click();
    QCOMPARE(page.result(), int(QDialog::Accepted));
    const std::vector<qx::fake::Call> saves = qx::fake::calls("qxBackup_UpdateCurrentProfile");
    QCOMPARE(saves.size(), std::size_t(ticked ? 1 : 0));
    QCOMPARE(vault->getOptionModel()->isCampaignMarketingExcluded("41"), ticked);
    if (ticked) {
        // A failed QCOMPARE on the size has already left the function, so front() has an element
        // here. The saved document is the first argument of the call.
        const QString document = QString::fromStdWString(saves.front().args.at(0));
        QVERIFY2(document.contains("<campaign>41</campaign>"), qPrintable(document));
        // Closes the circle: the exclusion written by OK is the one the availability test reads,
        // so the same campaign is not offered again.
        QVERIFY(!MarketingCampaign::isCampaignAvailable({campaign("41", "EN", "https://a.example/")}));
    }
}

void MarketingCampaignTest::aCloseAcceptsWithoutRecording()
{
    currentVault();
    MarketingCampaign page;
    QCOMPARE(child<QCheckBox>(page, "notShowAgain")->text(), QString("T(QT_SYNC_DO_NOT_SHOW_AGAIN)"));
    QCOMPARE(child<QPushButton>(page, "okButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_OK)"));
    // The page has not been shown yet, so isVisible() would be false for any button. isVisibleTo()
    // tells whether this one is hidden on its own account.
    QVERIFY(!child<QPushButton>(page, "rejectButton")->isVisibleTo(&page));
    QCOMPARE(page.windowModality(), Qt::WindowModal);
    page.load({campaign("51", "EN", "https://a.example/")});
    page.show();
    // The box is ticked on purpose: only then does the missing save show that closing the window,
    // unlike OK, does not record the choice.
    child<QCheckBox>(page, "notShowAgain")->setChecked(true);
    qx::fake::clearCalls();
    QSignalSpy closed(&page, &qx::view::QxWindow::signal_windowClosed);
    page.close();
    QCOMPARE(page.result(), int(QDialog::Accepted));
    QVERIFY(!page.isVisible());
    QCOMPARE(closed.count(), 0);
    QVERIFY(qx::fake::calls("qxBackup_UpdateCurrentProfile").empty());
}

void MarketingCampaignTest::aLoadedPageShowsTheWindow()
{
    MarketingCampaign page;
    page.load({campaign("61", "EN", m_pages->url("/ok"))});
    page.loadWebMarketing();
    // The window must not appear at the request but only once the page is there, so it is still
    // hidden here.
    QVERIFY(!page.isVisible());
    // The server answers in this same thread, so the wait has to process events; a blocking one
    // would keep the server from ever replying.
    QTRY_VERIFY_WITH_TIMEOUT(page.isVisible(), 20000);
    QCOMPARE(page.windowTitle(), QString("T(PRODUCTNAME)"));
}

void MarketingCampaignTest::anErrorPageOrNoServerKeepsItHidden_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("404") << m_pages->url("/missing");
    // A port nobody listens on: the server's, once closed.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    QTest::newRow("unreachable") << QString("https://127.0.0.1:%1/ok").arg(port);
}

void MarketingCampaignTest::anErrorPageOrNoServerKeepsItHidden()
{
    QFETCH(QString, address);
    MarketingCampaign page;
    page.load({campaign("62", "EN", address)});
    page.loadWebMarketing();
    // The end of the load is awaited first. Without it the window would be hidden simply because
    // no answer had come yet, and the check would prove nothing.
    QVERIFY(loadEnds(page));
    QVERIFY(!page.isVisible());
}

void MarketingCampaignTest::otherSchemesLoadNothing_data()
{
    QTest::addColumn<QString>("address");
    // Same server and port, only the scheme differs, so a refusal can be due to nothing but the
    // scheme.
    QTest::newRow("http") << m_pages->url("/ok").replace("https://", "http://");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("no scheme") << "127.0.0.1/ok";
}

void MarketingCampaignTest::otherSchemesLoadNothing()
{
    QFETCH(QString, address);
    MarketingCampaign page;
    QWebView* view = child<QWebView>(page, "webFrame");
    // Both the spy and the request count are needed. Plain HTTP sent to the TLS port would not
    // raise the count, and neither would a local file; the start of a load shows in the spy in
    // each case.
    QSignalSpy started(view, &QWebView::loadStarted);
    // The server is shared by all tests of the class, so the count is compared with its value now,
    // not with zero.
    const int requests = m_pages->requests;
    page.load({campaign("63", "EN", address)});
    page.loadWebMarketing();
    // Given time to start, nothing does.
    QTest::qWait(300);
    QCOMPARE(started.count(), 0);
    QCOMPARE(m_pages->requests, requests);
    QVERIFY(!page.isVisible());
}

void MarketingCampaignTest::linksGoOutsideOnlyForTheWeb()
{
    MarketingCampaign page;
    page.load({campaign("64", "EN", m_pages->url("/ok"))});
    page.loadWebMarketing();
    QTRY_VERIFY_WITH_TIMEOUT(page.isVisible(), 20000);
    QWebView* view = child<QWebView>(page, "webFrame");
    const QUrl shown = view->url();
    for (const char* id : {"#out", "#local"}) {
        const QWebElement link = view->page()->mainFrame()->findFirstElement(id);
        QVERIFY(!link.isNull());
        // The page is not scrolled, so a place in the page is the same place in the view. With
        // blocks of 300 by 60 the clicks fall near (150, 30) and (150, 90).
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, link.geometry().center());
    }
    // Comparing the whole list checks two things: the https link was opened exactly once, and the
    // file link was not opened at all.
    QCOMPARE(qx::test::openedUrls(), QList<QUrl>{QUrl("https://www.orbeli.example/offer")});
    // The page in the window stays.
    QCOMPARE(view->url(), shown);

    // Whatever WebKit hands on, only the web goes outside.
    qx::test::clearOpenedUrls();
    // The slot is called directly, so its own choice by scheme is tested without relying on what
    // the web view lets through. Of the five addresses only the http one may reach the list.
    for (const char* url : {"file:///etc/passwd", "ftp://a.example/x", "javascript:alert(1)", "smb://host/share",
                            "http://www.orbeli.example/plain"})
        page.slot_linkClicked(QUrl(url));
    QCOMPARE(qx::test::openedUrls(), QList<QUrl>{QUrl("http://www.orbeli.example/plain")});
}

QX_TEST_CLASS(MarketingCampaignTest)
#include "MarketingCampaignTest.moc"
