// The former-service notice over the fake engine (texts "T(key)"): its
// texts, the create-account button ending it Accepted and a close Rejected,
// no frame buttons, and the data link rebuilt in the current language and
// opened by a click.
#include "support/ChildWidget.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "fakeengine/FakeEngine.h"
#include "view/online/OstreloMigrationDialog.h"
#include "view/online/OstreloMigrationWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using qx::core::AppActionController;
using qx::test::child;
using qx::view::OstreloMigrationDialog;

namespace {

// The href of the data link, as the label holds it.
QUrl dataLink(const OstreloMigrationDialog& dialog)
{
    // The label must hold one link and nothing else: the pattern is anchored at both ends, so
    // stray text around the link gives an empty QUrl and the comparison in the caller fails.
    const QString text = child<QLabel>(dialog, "label_accessdata")->text();
    const QRegularExpressionMatch m = QRegularExpression("^<a href=\"([^\"]*)\">([^<]*)</a>$").match(text);
    if (!m.hasMatch())
        return QUrl();
    // The href is escaped for HTML. With "a=1&amp;b=2" left as it is, the second query item would
    // be named "amp;b" and queryItemValue("language") could come back empty.
    return QUrl(m.captured(1).replace("&amp;", "&"));
}

} // namespace

class OstreloMigrationTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void texts();
    void createAcceptsAndCloseRejects_data();
    void createAcceptsAndCloseRejects();
    void theDataLinkFollowsTheLanguage();
};

void OstreloMigrationTest::init()
{
    // The language is set again for each test because theDataLinkFollowsTheLanguage ends in "FR"
    // and does not set it back. The opened URLs are cleared last, so a test counts its own clicks
    // only.
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    AppActionController::release();
    edition::makeTest();
    AppActionController::getInstance()->setLanguage("EN");
    qx::test::clearOpenedUrls();
}

void OstreloMigrationTest::texts()
{
    OstreloMigrationDialog dialog(nullptr);
    // Shown first, since isVisible() is false for the children of a hidden dialog and the two
    // button checks below would then pass for nothing.
    dialog.show();
    const QList<QPair<const char*, const char*>> labels = {{"titleLabel", "QT_SLA_MIGRATION_TITLE"},
                                                           {"migration_explication", "QT_MIGME_EXPLANATION_1"},
                                                           {"migration_explication_2", "QT_MIGME_EXPLANATION_2"}};
    for (const auto& label : labels)
        QCOMPARE(child<QLabel>(dialog, label.first)->text(), QString("T(%1)").arg(label.second));
    QCOMPARE(child<QPushButton>(dialog, "pushButton_create")->text(), QString("T(QT_MIGME_CREATEACCOUNT)"));
    // Only the end of the link is compared here; its address depends on edition and language and
    // is checked in theDataLinkFollowsTheLanguage.
    QVERIFY(child<QLabel>(dialog, "label_accessdata")->text().endsWith(">T(QT_MIGME_ACCESSDATA)</a>"));
    QVERIFY(!dialog.isButtonRowShown());
    QVERIFY(!child<QPushButton>(dialog, "okButton")->isVisible());
    QVERIFY(!child<QPushButton>(dialog, "rejectButton")->isVisible());
}

void OstreloMigrationTest::createAcceptsAndCloseRejects_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<int>("result");
    QTest::newRow("create") << true << int(QDialog::Accepted);
    QTest::newRow("close") << false << int(QDialog::Rejected);
}

void OstreloMigrationTest::createAcceptsAndCloseRejects()
{
    QFETCH(bool, create);
    QFETCH(int, result);
    OstreloMigrationDialog dialog(nullptr);
    dialog.show();
    // Both ways out have to end in a single finished(), which carries the result: 1 for Accepted,
    // 0 for Rejected.
    QSignalSpy finished(&dialog, &QDialog::finished);
    QSignalSpy closed(&dialog, &qx::view::QxWindow::signal_windowClosed);
    if (create)
        QTest::mouseClick(child<QPushButton>(dialog, "pushButton_create"), Qt::LeftButton);
    else
        dialog.close();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QVERIFY(!dialog.isVisible());
    // Callers learn of the end through finished(); the window's own close signal stays silent on
    // both ways.
    QCOMPARE(closed.size(), 0);
}

void OstreloMigrationTest::theDataLinkFollowsTheLanguage()
{
    OstreloMigrationDialog dialog(nullptr);
    QSignalSpy changed(&dialog, &OstreloMigrationDialog::signal_languageChanged);
    const auto edition = qx::branding::BrandingSingleton::getBranding();
    // The link is there right after construction, before any call of slot_localize().
    QCOMPARE(dataLink(dialog), edition->getRedirectWebPage("ostrelodata", "EN"));

    AppActionController::getInstance()->setLanguage("FR");
    // Localising must build the address anew as well as the text, because the language is part of
    // the query.
    dialog.slot_localize();
    QCOMPARE(changed.size(), 1);
    const QUrl link = dataLink(dialog);
    QCOMPARE(link, edition->getRedirectWebPage("ostrelodata", "FR"));
    QCOMPARE(link.scheme(), QString("https"));
    QCOMPARE(QUrlQuery(link).queryItemValue("language"), QString("FR"));

    // A click on the link opens it in the desktop's browser.
    dialog.show();
    QLabel* label = child<QLabel>(dialog, "label_accessdata");
    // The link text starts at the label's left edge, so the click goes 8 pixels in at half height.
    // The centre of a wide label could lie beyond the text and hit no link.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(8, label->height() / 2));
    QCOMPARE(qx::test::openedUrls(), QList<QUrl>{link});
}

QX_TEST_CLASS(OstreloMigrationTest)
#include "OstreloMigrationTest.moc"
