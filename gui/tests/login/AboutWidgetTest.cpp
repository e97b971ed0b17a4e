// The about box over the fake engine (texts "T(key)", the product
// identifier scripted): the links it builds per language and edition and
// the addresses a click hands to the desktop, its texts, the update button
// and the ten arguments of the check it starts, and the frame of product
// line 1.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "branding/WebAddresses.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "fakeengine/FakeEngine.h"
#include "support/ChildWidget.h"
#include "view/login/AboutWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using qx::core::AppActionController;
using qx::fake::Answer;
using qx::fake::Call;
using qx::test::child;
using qx::view::AboutWidget;

namespace {

// The engine answers `productId` for the product identifier, "T(key)" for
// every other key.
void answerProduct(const QString& productId)
{
    // The identifier is captured by value because the engine keeps the answer and calls it long
    // after this function has returned.
    qx::fake::setAnswer("qxAPP_Translate", [productId](const Call& call) {
        const QString key = QString::fromStdWString(call.args.at(0));
        return Answer((key == "QX_PRODUCT_ID" ? productId : "T(" + key + ")").toStdWString());
    });
}

QString redirect(const char* key, const QString& language, const QString& product)
{
    // One arg() call fills all four places, so a percent sign inside a value is not taken for a
    // placeholder. With "growl", "EN" and "3104" the query ends as
    // origine=growl&language=EN&product=3104.
    return QStringLiteral("https://%1/logiciel/redirect/?origine=%2&language=%3&product=%4")
        .arg(QString::fromLatin1(qx::branding::web::kRedirectHost), key, language, product);
}

// The href of a label's anchor.
QString href(const QLabel* label)
{
    // Matches an address in single quotes only, as the labels write it; a label without such an
    // anchor gives an empty string.
    const QRegularExpressionMatch match = QRegularExpression("href='([^']*)'").match(label->text());
    return match.hasMatch() ? match.captured(1) : QString();
}

// Clicks a label in the middle of its text, as the user clicks its link,
// and answers what the desktop was asked to open.
QList<QUrl> clickLink(QLabel* label)
{
    // Emptied first, so the list returned holds this click's addresses alone. The label must be
    // shown and laid out beforehand, since the click lands at the centre of its rectangle, and the
    // anchor text has to cover that point. Nothing is waited for: the address must be opened
    // during the click itself.
    qx::test::clearOpenedUrls();
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    return qx::test::openedUrls();
}

} // namespace

// Each test scripts the engine if it needs to, makes an edition, and only then builds the widget,
// because the widget reads texts, links and frame from them. Edition and language are not reset
// between tests, so a test that depends on either must set it itself.
class AboutWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void links_data();
    void links();
    void texts();
    void aChangeOfLanguageKeepsTheLinks();
    void onePressOneCheckWithTheTenArguments();
    void withoutUpdateTheButtonIsHidden();
    void productLineOneHasABareFrame();
};

void AboutWidgetTest::init()
{
    // Runs before each test and each data row, so engine answers, logged calls and opened
    // addresses never carry over.
    qx::fake::reset();
    qx::test::clearOpenedUrls();
}

void AboutWidgetTest::links_data()
{
    // Language and product vary along with the edition, so a link that mixed up its parameters or
    // kept a fixed value would fail in at least one row.
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("webSite"); // empty: no maker link
    const QString brellon = QString::fromLatin1(qx::branding::web::kBrellonSite);
    QTest::newRow("shipped vault edition, English") << "LOCKVANEBRELLON" << "EN" << "3104" << brellon;
    QTest::newRow("shipped vault edition, French") << "LOCKVANEBRELLON" << "FR" << "3104" << brellon;
    QTest::newRow("Brellon backup, German") << "BRELLON" << "DE" << "27" << brellon;
    QTest::newRow("vault edition without a web site") << "LOCKVANEMORVANE" << "IT" << "3100" << QString();
}

// Clicks the links that are visible and compares the whole list of opened addresses, so a second
// address opened by the same click would fail too.
void AboutWidgetTest::links()
{
    QFETCH(QString, productLine);
    QFETCH(QString, language);
    QFETCH(QString, product);
    QFETCH(QString, webSite);
    // Product, edition and language are all in place before the widget is built, because the links
    // are made then and a later change does not reach them.
    answerProduct(product);
    const QSharedPointer<qx::branding::IBranding> made = edition::make(productLine);
    AppActionController::getInstance()->setLanguage(language);
    // Makes sure the controller took the language; otherwise a wrong address below could come from
    // a refused code rather than from the widget.
    QCOMPARE(AppActionController::getInstance()->getLanguage(), language);

    AboutWidget about("1.1.19755", true);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    QLabel* service = child<QLabel>(about, "linkMorvane");
    QVERIFY(service->isVisible());
    QVERIFY(service->text().contains(">" + made->getPoweredByLink() + "</a>"));
    QVERIFY(service->text().contains("style='" + made->getTextColor(qx::view::TEXT_LINK) + "'"));
    QCOMPARE(clickLink(service), QList<QUrl>{QUrl(redirect("orbeli_url", language, product))});

    QLabel* maker = child<QLabel>(about, "linkOEM");
    // An edition without a web site hides the label altogether instead of showing an empty link.
    QCOMPARE(maker->isVisible(), !webSite.isEmpty());
    if (!webSite.isEmpty()) {
        QVERIFY(maker->text().contains(">" + webSite + "</a>"));
        QCOMPARE(clickLink(maker), QList<QUrl>{QUrl(redirect("oem_url", language, product))});
    }

    // The notifier's page is built, never shown.
    QLabel* notifier = child<QLabel>(about, "growlLink");
    QVERIFY(!notifier->isVisible());
    // A hidden label cannot be clicked by the user, so its address is read from the markup.
    QCOMPARE(href(notifier), redirect("growl", language, product));
    QVERIFY(notifier->text().contains(">T(QT_GROWL_LINK)</a>"));
}

void AboutWidgetTest::texts()
{
    answerProduct("3104");
    edition::make("LOCKVANEBRELLON");
    AboutWidget about("1.1.19755", true);
    QCOMPARE(child<QLabel>(about, "version")->text(), QString("T(QT_VERSION) 1.1.19755"));
    QCOMPARE(child<QLabel>(about, "productID")->text(), QString("ProductID 3104"));
    QCOMPARE(child<QLabel>(about, "copyRight")->text(), QString("T(COPYRIGHT_TVK)"));
    QCOMPARE(child<QPushButton>(about, "updateButton")->text(), QString("T(BCKP_UPDATE_UPDATE)"));
    QCOMPARE(child<QPushButton>(about, "okButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_OK)"));
    // Building the widget does not show it, yet it is already modal to its window; the caller
    // decides when it appears.
    QVERIFY(about.isHidden());
    QCOMPARE(about.windowModality(), Qt::WindowModal);
}

// The texts follow a new language while the links keep the one they were built with. Both the
// language and the engine's answers change after construction, so whatever is asked again shows up
// as "FR(...)".
void AboutWidgetTest::aChangeOfLanguageKeepsTheLinks()
{
    answerProduct("3104");
    edition::make("LOCKVANEBRELLON");
    AppActionController::getInstance()->setLanguage("EN");
    AboutWidget about("2.0", false);
    const QString serviceBefore = child<QLabel>(about, "linkMorvane")->text();
    AppActionController::getInstance()->setLanguage("FR");
    qx::fake::setAnswer("qxAPP_Translate", [](const Call& call) { return Answer(L"FR(" + call.args.at(0) + L")"); });
    // The slot is called by its name, so it must stay a slot without arguments under this name; a
    // rename still compiles and fails only here.
    QVERIFY(QMetaObject::invokeMethod(&about, "slot_localize"));
    QCOMPARE(child<QLabel>(about, "version")->text(), QString("FR(QT_VERSION) 2.0"));
    // The identifier is fetched from the engine again, which is why this label changes while the
    // product in the link does not.
    QCOMPARE(child<QLabel>(about, "productID")->text(), QString("ProductID FR(QX_PRODUCT_ID)"));
    QCOMPARE(child<QLabel>(about, "linkMorvane")->text(), serviceBefore);
    QVERIFY(serviceBefore.contains("language=EN"));
}

void AboutWidgetTest::onePressOneCheckWithTheTenArguments()
{
    answerProduct("3104");
    edition::make("LOCKVANEBRELLON");
    AppActionController::getInstance()->setLanguage("FR");
    AboutWidget about("1.1.19755", true);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QPushButton* update = child<QPushButton>(about, "updateButton");
    QVERIFY(update->isVisible() && update->isEnabled());
    // Drops the calls made while the widget was built and shown, leaving only what the presses
    // cause.
    qx::fake::clearCalls();
    QTest::mouseClick(update, Qt::LeftButton);
    QVERIFY(!update->isEnabled());
    // The first press disabled the button, and Qt sends no click from a disabled one, so the log
    // still holds a single check.
    QTest::mouseClick(update, Qt::LeftButton);
    const std::vector<qx::fake::Call> checks = qx::fake::calls("qxAPP_CheckForUpdate");
    QCOMPARE(checks.size(), std::size_t(1));
    QStringList args;
    for (const std::wstring& arg : checks.front().args)
        args << QString::fromStdWString(arg);
    // The language is never sent, whatever the interface's.
    const QStringList expected = {"3104",
                                  "1.1.19755",
                                  qx::core::InstallPathSingleton::getVid(),
                                  qx::core::InstallPathSingleton::getPid(),
                                  "0",
                                  "0",
                                  "",
                                  qx::core::InstallPathSingleton::getTemporaryUpdatePath(),
                                  "MANUALUPDATE",
                                  "false"};
    QCOMPARE(args, expected);
    // The expected path comes from the same getter the list is built with, so an empty path on
    // both sides would otherwise go unnoticed.
    QVERIFY(!expected.at(7).isEmpty());

    // The owner gives the button back; then a press checks again.
    about.setEnableUpdate(true);
    QTest::mouseClick(update, Qt::LeftButton);
    // The log was not cleared in between: one check from the first press and one from this, so 2.
    QCOMPARE(qx::fake::calls("qxAPP_CheckForUpdate").size(), std::size_t(2));
}

void AboutWidgetTest::withoutUpdateTheButtonIsHidden()
{
    edition::make("LOCKVANEBRELLON");
    AboutWidget about("1.1", false);
    about.show();
    QVERIFY(!child<QPushButton>(about, "updateButton")->isVisible());
    // Building and showing the widget must not start a check of its own.
    QVERIFY(qx::fake::calls("qxAPP_CheckForUpdate").empty());
}

void AboutWidgetTest::productLineOneHasABareFrame()
{
    for (const char* line : {"LOCKVANEBRELLON", "MORVANEONLINE"}) {
        // The expectation is read from the edition just made, not from the name of the line, so it
        // follows the branding. The edition has to exist before the widget, whose header and close
        // button depend on it.
        const bool bare = edition::make(line)->getProductLine() == qx::branding::IBranding::PRODUCT_LINE_BACKUP;
        AboutWidget about("1.1", true);
        about.show();
        QCOMPARE(child<QWidget>(about, "closeButton")->isVisible(), !bare);
        QCOMPARE(child<QWidget>(about, "containerHeader")->isVisible(), !bare);
        QVERIFY(child<QPushButton>(about, "okButton")->isVisible());
        // OK closes Accepted.
        child<QPushButton>(about, "okButton")->click();
        // Accepted is 1 while a new dialog's result is 0, so this value can only come from the
        // click.
        QCOMPARE(about.result(), int(QDialog::Accepted));
        QVERIFY(!about.isVisible());
    }
}

QX_TEST_CLASS(AboutWidgetTest)
#include "AboutWidgetTest.moc"
