// The message box over the fake engine in the shipped edition: its size
// by text, the links it adds (support contact, purchase and files pages,
// login page) and how it builds them from what the engine answers, how a
// clicked link opens, and what a change of language shows.
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/EditionSupport.h"
#include "core/AppActionController.h"
#include "core/Tools.h"
#include "view/frame/MessageDialog.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <qxBackup.h>

#include <memory>

using qx::fake::Answer;
using qx::fake::Call;
using qx::test::ScopedScreens;
using qx::view::MessageDialog;
using qx::view::QxWindow;

namespace {

// The text that the tests give as the translation of MORVANE_CONTACT_LINK. A message containing it
// is expected to show it as a link to supportPage(), so this address is what the reader sees and
// not where the link leads.
const char* const kContact = "https://support.morvane.example/contact/";
// The three message keys that make the box ask the engine for pages: this one for the login page,
// kQuota for the purchase and files pages, kExpired for the purchase page alone.
const char* const kVisit = "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_BACKUP_BTN_VISIT";
const char* const kQuota = "QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED";
const char* const kExpired = "QT_BACKUP_BCKP_ONLINE_POPUP_ACCOUNT_EXPIRED";

// The engine answers these texts, and "T(key)" for every other key.
void answerTexts(const QHash<QString, QString>& texts)
{
    // The table is captured by value because the script outlives the caller's temporary. Each call
    // replaces the earlier script as a whole, so a test that adds texts of its own has to repeat
    // the MORVANE_CONTACT_LINK entry that init() set.
    qx::fake::setAnswer("qxAPP_Translate", [texts](const Call& call) {
        const QString key = QString::fromStdWString(call.args.at(0));
        return Answer((texts.contains(key) ? texts.value(key) : "T(" + key + ")").toStdWString());
    });
}

// What the label shows, as a reader sees it.
QString shownText(const QLabel* label)
{
    // A plain label shows its markup characters as they are, so its text is already what the
    // reader sees. Parsing it as HTML would swallow a literal "<b>" and hide the difference that
    // the tests look for.
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The addresses of the label's links, in order.
QStringList hrefs(const QLabel* label)
{
    QStringList links;
    QTextDocument document;
    document.setHtml(label->text());
    // Links are character formats of text fragments, so each block is walked fragment by fragment.
    // Reading them from the parsed document gives the address as Qt understands it, with entities
    // and quotes resolved.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor())
                links << format.anchorHref();
        }
    }
    // An address that occurs twice is listed once, and so is one whose text is split over several
    // fragments. A test that cares how many anchors there are must count them in the label's text.
    links.removeDuplicates();
    return links;
}

// The address is worked out again at each call, because it depends on the language chosen at that
// moment. Comparing with a stored copy would fail once a test has called setLanguage().
QString supportPage()
{
    // In the interface language (none before one is chosen).
    return QString::fromLatin1(qx::branding::BrandingSingleton::getBranding()
                                   ->getRedirectWebPage("support_orbeli",
                                                        qx::core::AppActionController::getInstance()->getLanguage())
                                   .toEncoded());
}

// The cast lets QCOMPARE take a plain int literal, since it wants both sides to have the same
// type.
int loginLinkCalls()
{
    return int(qx::fake::calls("qxBackup_OnlineGetLoginLink").size());
}

} // namespace

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so Answer must be
// declared to it before the loginLinkAnswers rows use it. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(qx::fake::Answer)

class MessageDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs init() and cleanup() around every test function and again around every data
    // row, so scripts, logged calls and opened addresses do not carry over from one row to the
    // next.
    void init();
    void cleanup();

    void labelHeightByLineFeeds_data();
    void labelHeightByLineFeeds();
    void aSecondCallDoesNotGrowIt();
    void aLongTextGetsTheRoomItNeeds();
    void contactTextBecomesSupportLinks();
    void contactPathWinsOverTheKeys();
    void untranslatedTextGetsNoLink();
    void loginLinkAnswers_data();
    void loginLinkAnswers();
    void accountMessagesLinkPurchaseThenFiles_data();
    void accountMessagesLinkPurchaseThenFiles();
    void lineBreaksSurviveTheLinks();
    void aPendingErrorIsLeftToThePoller_data();
    void aPendingErrorIsLeftToThePoller();
    void engineTextsShowLiterally_data();
    void engineTextsShowLiterally();
    void decoratedTextKeepsItsAnchors();
    void errorCodeAndCriticalError();
    void clickedLinksOpenOnlyWebAddresses();
    void localizeTranslatesTheMessageAgain();
    void closingOnlyCloses();

  private:
    // Held by pointer so that the screens can be made in init() and dropped in cleanup(), and not
    // live as long as the test object.
    std::unique_ptr<ScopedScreens> m_screens;
};

void MessageDialogTest::init()
{
    // The reset has to come first: it drops every script, so a translation set before it would be
    // lost and no message would be recognised as holding the contact address.
    qx::fake::reset();
    qx::test::clearOpenedUrls();
    answerTexts({{"MORVANE_CONTACT_LINK", kContact}});
    edition::make("LOCKVANEBRELLON");
    // One fixed screen of 1920 by 1080, so the sizes checked below do not depend on the machine's
    // own monitors.
    m_screens.reset(new ScopedScreens({QRect(0, 0, 1920, 1080)}));
}

void MessageDialogTest::cleanup()
{
    m_screens.reset();
}

void MessageDialogTest::labelHeightByLineFeeds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    // The rows follow 100 pixels plus 25 for each line feed: none gives 100, and the three in the
    // last row give 100 + 75 = 175.
    QTest::newRow("empty") << "" << 100;
    QTest::newRow("no line feed") << "Done." << 100;
    QTest::newRow("three line feeds") << "a\nb\nc\nd" << 175;
}

void MessageDialogTest::labelHeightByLineFeeds()
{
    QFETCH(QString, text);
    MessageDialog dialog;
    dialog.setInfo(text, false);
    // QTEST compares with the "height" column of the current row, which is why that column is not
    // fetched above.
    QTEST(dialog.label()->height(), "height");
    // The OK and Cancel row and the header count; the vault hides the footer.
    QCOMPARE(dialog.height(), dialog.label()->height() + 45 + 40);
    QCOMPARE(dialog.width(), 404);
    QCOMPARE(dialog.label()->objectName(), QString("info"));
}

void MessageDialogTest::aSecondCallDoesNotGrowIt()
{
    MessageDialog dialog;
    dialog.setInfo("a\nb\nc\nd", false);
    // The box is shown before the second call because a visible window already has its final
    // layout. If the height were added to the present one, the same text would now give more than
    // 175.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.setInfo("a\nb\nc\nd", false);
    QCOMPARE(dialog.label()->height(), 175);
    QCOMPARE(dialog.size(), QSize(404, 175 + 85));
    // A shorter text brings the label back to 100, so the height must come from the text at hand
    // and not from the largest one shown so far.
    dialog.setInfo("one", false);
    QCOMPARE(dialog.label()->height(), 100);
}

void MessageDialogTest::aLongTextGetsTheRoomItNeeds()
{
    MessageDialog dialog;
    // Eight times 53 characters without a line feed: counting line feeds alone would give the
    // minimum of 100 and cut the wrapped text off. The label must also cover what it needs at a
    // width of 400.
    const QString text = QString("A sentence that wraps onto several lines of the box. ").repeated(8);
    dialog.setInfo(text, false);
    QVERIFY(dialog.label()->height() > 100);
    QVERIFY(dialog.label()->heightForWidth(400) <= dialog.label()->height());
    QCOMPARE(dialog.height(), dialog.label()->height() + 85);
}

void MessageDialogTest::contactTextBecomesSupportLinks()
{
    answerTexts({{"MORVANE_CONTACT_LINK", kContact},
                 {"MSG", QString("Write to %1.\r\nOr see %1 & more").arg(kContact)}});
    MessageDialog dialog;
    dialog.setInfo("MSG", true);
    const QString style = "style='color: rgb(42, 115, 175);'";
    const QString link = "<br/><a href='" + supportPage() + "' " + style + ">" + QString(kContact) + "</a>";
    QCOMPARE(dialog.label()->textFormat(), Qt::RichText);
    // Both places where the address stands become a link with a break before it, "\r\n" turns into
    // a single break, "&" is escaped, and one more break closes the text. The escaping must not
    // touch the markup of the links themselves.
    QCOMPARE(dialog.label()->text(), "Write to " + link + ".<br/>Or see " + link + " &amp; more<br/>");
    QCOMPARE(hrefs(dialog.label()), QStringList{supportPage()});
    // hrefs() lists equal addresses once, so the two anchors are counted in the raw text.
    QCOMPARE(dialog.label()->text().count("<a href"), 2);

    // Once a language is chosen the page is asked for in it.
    qx::core::AppActionController::getInstance()->setLanguage("EN");
    MessageDialog english;
    english.setInfo("MSG", true);
    // This guards the comparison after it: without the language in the address, the same page as
    // before would pass too. Nothing in this class sets the language back, which is another reason
    // for the other tests to ask supportPage().
    QVERIFY(supportPage().contains("language=EN"));
    QCOMPARE(hrefs(english.label()), QStringList{supportPage()});
}

void MessageDialogTest::contactPathWinsOverTheKeys()
{
    // The message qualifies for both paths, as its key asks for the login page and its translation
    // contains the contact address. The support link has to win, and the engine must not even be
    // asked for a login page.
    answerTexts({{"MORVANE_CONTACT_LINK", kContact}, {kVisit, QString("Visiting? Ask %1").arg(kContact)}});
    qx::fake::setAnswer("qxBackup_OnlineGetLoginLink", Answer(L"https://login.orbeli.example/auto"));
    MessageDialog dialog;
    dialog.setInfo(kVisit, true);
    QCOMPARE(hrefs(dialog.label()), QStringList{supportPage()});
    QCOMPARE(loginLinkCalls(), 0);
}

void MessageDialogTest::untranslatedTextGetsNoLink()
{
    qx::fake::setAnswer("qxBackup_OnlineGetLoginLink", Answer(L"https://login.orbeli.example/auto"));
    for (const char* key : {kVisit, kQuota}) {
        MessageDialog dialog;
        // The dialog gets the finished text "T(key)" with translation switched off, not the key.
        // Links depend on being given the key, so the text must stay plain and come through
        // unchanged.
        const QString translated = qx::core::AppActionController::translate(key);
        dialog.setInfo(translated, false);
        QCOMPARE(dialog.label()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.label()->text(), translated);
    }
    QCOMPARE(loginLinkCalls(), 0);
}

void MessageDialogTest::loginLinkAnswers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("href");
    // The quote becomes %27 because the address is placed inside a single-quoted href, which a
    // bare quote would end early. The "&" between the query items stays as it is.
    QTest::newRow("https address") << Answer(L"https://login.orbeli.example/auto?uat=a'b&c=1")
                                   << "https://login.orbeli.example/auto?uat=a%27b&c=1";
    QTest::newRow("lookup failed") << Answer(L"") << "";
    // A scripted error also lands on the backup channel, so this row checks two things: that no
    // link appears and that the dialog leaves the channel empty afterwards.
    QTest::newRow("error document") << Answer::error(L"1", L"FATAL", L"[qxBackup_OnlineGetLoginLink] Error")
                                    << "";
    // From here on the engine answers without an error but with a scheme other than https. Each
    // such address is dropped and the message is shown without a link.
    QTest::newRow("http") << Answer(L"http://login.orbeli.example/auto") << "";
    QTest::newRow("javascript") << Answer(L"javascript:alert(1)") << "";
    QTest::newRow("file") << Answer(L"file:///etc/passwd") << "";
}

void MessageDialogTest::loginLinkAnswers()
{
    QFETCH(Answer, answer);
    QFETCH(QString, href);
    qx::fake::setAnswer("qxBackup_OnlineGetLoginLink", answer);
    MessageDialog dialog;
    dialog.setInfo(kVisit, true);
    // The engine is asked exactly once whatever it answers, so a refused address is not requested
    // a second time.
    QCOMPARE(loginLinkCalls(), 1);
    QCOMPARE(dialog.label()->textFormat(), Qt::RichText);
    if (href.isEmpty()) {
        QCOMPARE(hrefs(dialog.label()), QStringList());
        QCOMPARE(dialog.label()->text(), QString("T(%1)").arg(kVisit));
    } else {
        QCOMPARE(hrefs(dialog.label()), QStringList{href});
        // The expected ending is written out for the one row that has an address. Another row with
        // an accepted address would need this text built from href.
        QVERIFY(dialog.label()->text().endsWith(
            "<br/><br/><a href='https://login.orbeli.example/auto?uat=a%27b&c=1' style='color: rgb(42, 115, "
            "175);'>T(QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA)</a>"));
    }
    // Nothing is left for the poller, which would end the program on FATAL.
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

void MessageDialogTest::accountMessagesLinkPurchaseThenFiles_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("account expired") << kExpired << QStringList{"QT_BCKP_ONLINE_BUY_MORE_SPACE"};
    // The order is part of the expectation, purchase first and files second. It has to match the
    // order of the pages list in the test, which is cut to the number of links in the row.
    QTest::newRow("quota exceeded") << kQuota
                                    << QStringList{"QT_BCKP_ONLINE_BUY_MORE_SPACE",
                                                   "QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA"};
}

void MessageDialogTest::accountMessagesLinkPurchaseThenFiles()
{
    QFETCH(QString, key);
    QFETCH(QStringList, links);
    qx::fake::setAnswer("qxBackup_OnlineGetPurchaseLink", Answer(L"https://www.orbeli.example/buy?uat=1"));
    qx::fake::setAnswer("qxBackup_OnlineGetSearchLink", Answer(L"https://www.orbeli.example/files?uat=1"));
    MessageDialog dialog;
    dialog.setInfo(key, true);
    const QStringList pages = {"https://www.orbeli.example/buy?uat=1",
                               "https://www.orbeli.example/files?uat=1"};
    // links and pages run in parallel, so mid(0, 1) leaves the purchase page for an expired
    // account and mid(0, 2) keeps both for an exceeded quota.
    QCOMPARE(hrefs(dialog.label()), pages.mid(0, links.size()));
    QString expected = "T(" + key + ")";
    for (int i = 0; i < links.size(); ++i)
        expected +=
            "<br/><a href='" + pages.at(i) + "' style='color: rgb(42, 115, 175);'>T(" + links.at(i) + ")</a>";
    QCOMPARE(dialog.label()->text(), expected);
    // The purchase page with the account's login again; the files page as it is.
    QCOMPARE(qx::fake::calls("qxBackup_OnlineGetPurchaseLink").size(), size_t(1));
    // The recorded argument is the relogin flag, so "true" means that the purchase page was asked
    // for with a new login.
    QCOMPARE(qx::fake::calls("qxBackup_OnlineGetPurchaseLink").front().args,
             std::vector<std::wstring>{L"true"});
    // One less than the number of links gives 0 calls for an expired account and 1 for an exceeded
    // quota: the files page is requested only when it is shown.
    QCOMPARE(qx::fake::calls("qxBackup_OnlineGetSearchLink").size(), size_t(links.size() - 1));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

void MessageDialogTest::lineBreaksSurviveTheLinks()
{
    answerTexts({{"MORVANE_CONTACT_LINK", kContact}, {kVisit, "Line <one>\nLine two"}});
    qx::fake::setAnswer("qxBackup_OnlineGetLoginLink", Answer(L"https://login.orbeli.example/auto"));
    MessageDialog dialog;
    dialog.setInfo(kVisit, true);
    // The translation's own "<one>" must be escaped before the break and the link are added as
    // markup. Escaped afterwards, the tags of the link would show as text.
    QVERIFY(dialog.label()->text().startsWith("Line &lt;one&gt;<br/>Line two<br/><br/><a href="));
    QCOMPARE(shownText(dialog.label()),
             QString("Line <one>\nLine two\n\nT(QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA)"));
    // The message's one line feed gives 100 + 25 = 125. The two breaks put before the link are not
    // counted.
    QCOMPARE(dialog.label()->height(), 125);
}

void MessageDialogTest::aPendingErrorIsLeftToThePoller_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("visiting computer") << kVisit;
    QTest::newRow("account expired") << kExpired;
    QTest::newRow("quota exceeded") << kQuota;
}

void MessageDialogTest::aPendingErrorIsLeftToThePoller()
{
    QFETCH(QString, key);
    qx::fake::setAnswer("qxBackup_OnlineGetLoginLink", Answer(L"https://login.orbeli.example/auto"));
    qx::fake::setAnswer("qxBackup_OnlineGetPurchaseLink", Answer(L"https://www.orbeli.example/buy"));
    qx::fake::setAnswer("qxBackup_OnlineGetSearchLink", Answer(L"https://www.orbeli.example/files"));
    // Set after the scripts, so usable addresses are ready and a missing link can come only from
    // the pending error.
    qx::fake::setError(qx::fake::Channel::Backup, L"12", L"ERROR", L"pending");
    MessageDialog dialog;
    dialog.setInfo(key, true);
    // None of the three may be called at all. A refused call would append " from <name>" to the
    // pending error, and the poller would then report a changed text.
    for (const char* page :
         {"qxBackup_OnlineGetLoginLink", "qxBackup_OnlineGetPurchaseLink", "qxBackup_OnlineGetSearchLink"})
        QVERIFY2(qx::fake::calls(page).empty(), page);
    QCOMPARE(hrefs(dialog.label()), QStringList());
    // The error must still be there with its own message: clearing it, as the dialog does for
    // errors of its own calls, would hide it from the poller.
    QCOMPARE(qxBackup_IsErrorSet(), 1);
    QVERIFY(QString::fromStdWString(qx::fake::errorText(qx::fake::Channel::Backup)).contains("pending"));
}

void MessageDialogTest::engineTextsShowLiterally_data()
{
    QTest::addColumn<bool>("decorated");
    QTest::newRow("untranslated text") << false;
    QTest::newRow("decorated end-of-run text") << true;
}

void MessageDialogTest::engineTextsShowLiterally()
{
    QFETCH(bool, decorated);
    // Read as HTML, this text would show a bold "x" and try to load a local image. Both ways of
    // setting it must show the tags as characters.
    const QString engineText = "<b>x</b> <img src='file:///etc/passwd'>";
    MessageDialog dialog;
    if (decorated)
        dialog.setMessageWithURL(qx::core::tools::hyperLinkDecoration(engineText, "rgb(1, 2, 3)"));
    else
        dialog.setInfo(engineText, false);
    QCOMPARE(shownText(dialog.label()), engineText);
}

void MessageDialogTest::decoratedTextKeepsItsAnchors()
{
    const QString decorated =
        qx::core::tools::hyperLinkDecoration("Done.\r\nSee https://www.orbeli.example/log", "rgb(1, 2, 3)");
    MessageDialog dialog;
    dialog.setMessageWithURL(decorated);
    QCOMPARE(dialog.label()->text(), decorated);
    QCOMPARE(dialog.label()->textFormat(), Qt::RichText);
    QCOMPARE(hrefs(dialog.label()), QStringList{"https://www.orbeli.example/log"});
    // The line break in the source text adds no height on this path, whereas setInfo() gives 125
    // for a message with one line feed.
    QCOMPARE(dialog.label()->height(), 100);
}

void MessageDialogTest::errorCodeAndCriticalError()
{
    MessageDialog dialog;
    // With a code the text becomes message, bracket, translated level word, code, bracket. The
    // message and the level word are translated separately.
    dialog.setInfoWithErrorCode("KEY", 12, true);
    QCOMPARE(dialog.label()->text(), QString("T(KEY)(T(QT_BACKUP_BCKP_EVENTLOGGER_LEVEL) 12)"));

    // Code 0 means that no code is shown, so the bracket is left out; with 12 it follows the
    // contact text. The same dialog is used throughout, so each call must replace the text before
    // it.
    dialog.setCriticalError(0);
    QCOMPARE(hrefs(dialog.label()), QStringList{supportPage()});
    QCOMPARE(shownText(dialog.label()), QString("T(QT_BACKUP_BCKP_G_CONTACT_SUPPORT)"));
    dialog.setCriticalError(12);
    QCOMPARE(shownText(dialog.label()),
             QString("T(QT_BACKUP_BCKP_G_CONTACT_SUPPORT)(T(QT_BACKUP_BCKP_EVENTLOGGER_LEVEL) 12)"));

    dialog.setContactLinkMessage("CONTACT");
    QCOMPARE(hrefs(dialog.label()), QStringList{supportPage()});
    QCOMPARE(shownText(dialog.label()), QString("T(CONTACT)"));
}

void MessageDialogTest::clickedLinksOpenOnlyWebAddresses()
{
    MessageDialog dialog;
    dialog.setContactLinkMessage("CONTACT");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLabel* label = dialog.label();
    // The spy counts clicks that hit a link, whether or not an address is opened. This separates
    // "the click missed" from "the address was refused".
    QSignalSpy activated(label, &QLabel::linkActivated);
    // The link is the label's only text, from its margin on. Clicks apart,
    // so that none makes a double click.
    const auto clickTheLink = [label] {
        // The last argument is a wait before the click, slightly longer than the double-click
        // interval, so two calls in a row count as two single clicks.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(24, label->height() / 2),
                          QApplication::doubleClickInterval() + 10);
    };
    clickTheLink();
    QCOMPARE(activated.count(), 1);
    // Retried, since the opening may come only after the click has returned. The list of opened
    // addresses keeps growing through the test, which is why later checks use positions and
    // totals.
    QTRY_COMPARE(qx::test::openedUrls(), QList<QUrl>{QUrl(supportPage())});
    QCOMPARE(qx::test::openedUrls().first().scheme(), QString("https"));

    // A decorated address opens as it reads, query items and all.
    dialog.setMessageWithURL(
        qx::core::tools::hyperLinkDecoration("https://www.orbeli.example/log?a=1&b='2'", "rgb(1, 2, 3)"));
    clickTheLink();
    QCOMPARE(activated.count(), 2);
    QTRY_COMPARE(qx::test::openedUrls().size(), 2);
    // The quotes arrive as %27 while "&" still separates the two query items, so decorating and
    // opening must not escape the address twice.
    QCOMPARE(qx::test::openedUrls().at(1), QUrl("https://www.orbeli.example/log?a=1&b=%272%27"));

    // Whatever else an anchor points at is never opened.
    const char* const others[] = {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share",
                                  "https:nohost"};
    // The last target has the accepted scheme but no host, so checking the scheme alone is not
    // enough. The long run of X makes the link wide enough for the fixed click position.
    for (const char* target : others) {
        dialog.setMessageWithURL(QString("<a href='%1'>XXXXXXXXXXXXXXXXXXXX</a>").arg(target));
        clickTheLink();
    }
    // 2 + 4 = 6 activations prove that every click reached its link. Without this, the check that
    // nothing was opened would also pass if all the clicks had missed.
    QCOMPARE(activated.count(), 2 + int(sizeof others / sizeof *others));
    // Delivers anything still queued before counting. A retrying comparison would not help,
    // because the count is already 2 and it would pass at once.
    QCoreApplication::processEvents();
    QCOMPARE(qx::test::openedUrls().size(), 2);
}

void MessageDialogTest::localizeTranslatesTheMessageAgain()
{
    qx::fake::setAnswer("qxBackup_OnlineGetLoginLink", Answer(L"https://login.orbeli.example/auto"));
    MessageDialog dialog;
    dialog.setTypeTitleMessage(QxWindow::Error);
    dialog.setInfo(kVisit, true);
    const int height = dialog.label()->height();
    // Replaces the whole translation script, the contact text included, while the login page keeps
    // its answer. The prefix "U(" then shows which texts were translated again.
    qx::fake::setAnswer("qxAPP_Translate",
                        [](const Call& call) { return Answer(L"U(" + call.args.at(0) + L")"); });
    // Called by name through the meta-object, as a connected signal would reach it. invokeMethod
    // returns false when no such slot exists, so a renamed slot fails here.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "slot_localize"));
    // The message must be translated from its key and not from the text shown, which would give
    // "U(T(key))". The link has to be built anew as well, with its own caption in the new
    // language.
    QVERIFY(dialog.label()->text().startsWith(QString("U(%1)<br/><br/><a href=").arg(kVisit)));
    QVERIFY(dialog.label()->text().endsWith(">U(QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA)</a>"));
    QVERIFY(!dialog.label()->text().contains("QT_SYNC_QUIT_APPLICATION"));
    QCOMPARE(dialog.windowTitle(), QString("U(QT_SYNC_OB_ERR)"));
    QCOMPARE(dialog.findChild<QPushButton*>("okButton")->text(), QString("U(QT_SYNC_IHM_DIALOG_OK)"));
    QCOMPARE(dialog.label()->height(), height);
}

void MessageDialogTest::closingOnlyCloses()
{
    MessageDialog dialog;
    dialog.setInfo("KEY", true);
    QSignalSpy closed(&dialog, &QxWindow::signal_windowClosed);
    // exec() blocks in its own event loop, so the closing has to be queued beforehand; a zero
    // timer fires once that loop runs. A direct close() before exec() would have no effect on the
    // result.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // The window must end the dialog as rejected without sending signal_windowClosed, which
    // listeners could take for the end of a program window.
    QCOMPARE(closed.count(), 0);
    QVERIFY(!dialog.isVisible());

    // OK ends it accepted.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    });
    // The same dialog is run a second time, so closing must leave it usable, and the earlier
    // rejected result must not stick.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included after
// it; without that include the test's meta-object would be missing at link time.
QX_TEST_CLASS(MessageDialogTest)
#include "MessageDialogTest.moc"
