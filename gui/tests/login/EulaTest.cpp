// The licence agreement widget and dialog over the fake engine (texts
// "T(key)") in the shipped edition: the acceptance box and the button it
// frees, the OK mode, how a close ends the dialog (its close control drawn
// in the header, or over the agreement where a low screen takes the header
// away), the texts and their links.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "fakeengine/FakeEngine.h"
#include "support/ChildWidget.h"
#include "support/ViewSupport.h"
#include "view/login/EulaDialog.h"
#include "view/login/EulaWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using qx::fake::Answer;
using qx::fake::Call;
using qx::view::EulaDialog;
using qx::view::EulaWidget;
using qx::view::QxWindow;
using qx::test::child;

namespace {

// Compared with the requested key in answerAgreement, and passed to each widget and dialog as the
// key of its agreement text.
const char* const kAgreement = "QT_BACKUP_TRV_LICENSE_AGREEMENT";
// The usual heading. The widget also decides by the heading whether it shows the note, so the
// tests that look at the note depend on this key.
const char* const kHeading = "QT_SYNC_LICENCE_PLEASE_READ";

// The engine answers `text` for the agreement and "T(key)" for the others.
void answerAgreement(const QString& text)
{
    // The text is captured by value, because the engine calls the lambda long after this function
    // and its parameter are gone.
    qx::fake::setAnswer("qxAPP_Translate", [text](const Call& call) {
        const QString key = QString::fromStdWString(call.args.at(0));
        return Answer((key == kAgreement ? text : "T(" + key + ")").toStdWString());
    });
}

// Clicks the box as the user does.
void clickBox(const QWidget& parent)
{
    QCheckBox* box = child<QCheckBox>(parent, "checkContrat");
    // Aims at the left end, where the box itself is drawn. A check box can be laid out wider than
    // its text, and its centre may then lie where a click does not count.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

} // namespace

class EulaTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void nextFollowsTheBox();
    void nextAccepts();
    void okModeHasNoBoxAndAccepts();
    void aCloseRejectsWithoutAnnouncing();
    void theHeaderCloseRejectsToo();
    void theCloseControlRejects_data();
    void theCloseControlRejects();
    void escapeDoesNothing();
    void texts();
    void aWebAddressBecomesALinkWithoutItsDelimiter();
    void aClickedLinkOpensInTheBrowser();
    void theMigrationHeadingHidesTheNote();
    void clearingTheBoxEmitsNothing();
    void localizingAgainKeepsTheBox();
    void textAreaFixedOrGrowing();
    void showingAnnouncesTheEndOfAWait();
};

void EulaTest::init()
{
    qx::fake::reset();
    // The list of opened addresses outlives a test, and the link test compares the whole list, so
    // it has to start empty.
    qx::test::clearOpenedUrls();
    edition::make("LOCKVANEBRELLON");
}

void EulaTest::nextFollowsTheBox()
{
    // The flag asks for the acceptance box; with false the dialog is in OK mode. The empty string
    // is the extra text after the agreement.
    EulaDialog dialog(kAgreement, true, QString(), kHeading);
    // The widgets have no texts until this call, and the caption of the button is compared below.
    dialog.slot_localize();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The button that goes forward is the one named rejectButton, in both modes. The one named
    // okButton stays hidden.
    QPushButton* next = child<QPushButton>(dialog, "rejectButton");
    QVERIFY(next->isVisibleTo(&dialog));
    QVERIFY(!child<QPushButton>(dialog, "okButton")->isVisibleTo(&dialog));
    QCOMPARE(next->text(), QString("T(QT_SYNC_BUTTON_NEXT)"));
    // The first entry is the state before any click. Three clicks then give on, off and on again,
    // so the button must also lock again when the box is cleared.
    QList<bool> states{next->isEnabled()};
    for (int i = 0; i < 3; ++i) {
        clickBox(*dialog.eulaWidget());
        states << next->isEnabled();
    }
    QCOMPARE(states, (QList<bool>{false, true, false, true}));
}

void EulaTest::nextAccepts()
{
    EulaDialog dialog(kAgreement, true, QString(), kHeading);
    dialog.slot_localize();
    QSignalSpy cancelled(&dialog, &QxWindow::signal_clickCancelButton);
    QTimer::singleShot(0, &dialog, [&dialog] {
        // The box has to come first: a click on the disabled button would be ignored and exec()
        // would not return.
        clickBox(*dialog.eulaWidget());
        QTest::mouseClick(child<QPushButton>(dialog, "rejectButton"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The button accepts without the cancel signal of the window, although its object name
    // suggests a refusal.
    QCOMPARE(cancelled.count(), 0);
}

void EulaTest::okModeHasNoBoxAndAccepts()
{
    EulaDialog dialog(kAgreement, false, QString(), kHeading);
    dialog.slot_localize();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // isHidden() reads the widget's own flag, so it tells a part that was hidden on purpose from
    // one that is only out of sight with its parent.
    QVERIFY(child<QCheckBox>(dialog, "checkContrat")->isHidden());
    QVERIFY(child<QLabel>(dialog, "installQX")->isHidden());
    QPushButton* ok = child<QPushButton>(dialog, "rejectButton");
    QCOMPARE(ok->text(), QString("T(QT_SYNC_IHM_DIALOG_OK)"));
    // With no box to tick, the button has to be usable from the start.
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    // The dialog was opened with show() and not exec(), so its outcome is read from result().
    // Accepting also hides it.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void EulaTest::aCloseRejectsWithoutAnnouncing()
{
    EulaDialog dialog(kAgreement, true, QString(), kHeading);
    dialog.slot_localize();
    QSignalSpy closed(&dialog, &QxWindow::signal_windowClosed);
    QTimer::singleShot(0, &dialog, [&dialog] {
        // The box is ticked first to show that a close rejects even when the agreement could have
        // been accepted.
        clickBox(*dialog.eulaWidget());
        dialog.close();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // The dialog answers through its result alone. A listener of the window-closed signal hears
    // nothing.
    QCOMPARE(closed.count(), 0);
}

void EulaTest::theHeaderCloseRejectsToo()
{
    EulaDialog dialog(kAgreement, true, QString(), kHeading);
    QSignalSpy closed(&dialog, &QxWindow::signal_windowClosed);
    // Calls the slot directly, so the outcome is checked without finding or clicking a button, and
    // without any text being set.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.slot_quitApplication(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(closed.count(), 0);
}

void EulaTest::theCloseControlRejects_data()
{
    // The height of the pretended screen decides where the control goes: 900 leaves it in the
    // header, 700 moves it over the agreement.
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<QString>("control");
    QTest::newRow("in the header") << 900 << "closeButton";
    QTest::newRow("over the agreement on a low screen") << 700 << "pageCloseButton";
}

void EulaTest::theCloseControlRejects()
{
    QFETCH(int, screenHeight);
    QFETCH(QString, control);
    // Declared before the dialog, so the screen is in place while the dialog is built and laid
    // out, and is put back only after the dialog has been destroyed.
    const qx::test::ScopedScreens screens({QRect(0, 0, 1440, screenHeight)});
    EulaDialog dialog(kAgreement, true, QString(), kHeading);
    dialog.slot_localize();
    QSignalSpy closed(&dialog, &QxWindow::signal_windowClosed);
    // The timer's lambda only notes what it saw, and the comparison waits until exec() has
    // returned: a failed check inside the lambda would leave the lambda but not the modal loop.
    QString seen;
    QTimer::singleShot(0, &dialog, [&] {
        // Searched with findChild, as a missing control is one of the outcomes to report. A
        // control without an icon counts as missing too, since the user would see nothing to
        // click.
        QPushButton* cross = dialog.findChild<QPushButton*>(control);
        if (cross == nullptr || !cross->isVisible() || cross->icon().isNull()) {
            seen = "no close control";
            // Ends the loop, which has no guard timer here. Accepted is the result the test does
            // not expect, so this path fails.
            dialog.done(QDialog::Accepted);
            return;
        }
        // Brings the button's corner into dialog coordinates. The whole rectangle must lie inside,
        // so a control that is partly cut off counts as outside.
        const QRect inDialog(cross->mapTo(&dialog, QPoint(0, 0)), cross->size());
        seen = dialog.rect().contains(inDialog) ? "shown" : "outside the dialog";
        // One way out, not two.
        const QPushButton* other =
            dialog.findChild<QPushButton*>(control == "closeButton" ? "pageCloseButton" : "closeButton");
        if (other != nullptr && other->isVisible())
            seen = "two close controls";
        // Clicked whatever was noted, as this click is what ends exec().
        QTest::mouseClick(cross, Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(seen, QString("shown"));
    QCOMPARE(closed.count(), 0);
}

void EulaTest::escapeDoesNothing()
{
    EulaDialog dialog(kAgreement, false, QString(), kHeading);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // QDialog rejects on Escape by default, so this holds only while the dialog keeps the key from
    // doing so.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
}

void EulaTest::texts()
{
    answerAgreement("The terms.");
    // The ampersand in the extra text has to be escaped, because the label shows rich text, where
    // it would start an entity.
    EulaWidget widget(kAgreement, "Extra & more", true, kHeading);
    QSignalSpy localized(&widget, &EulaWidget::signal_languageChanged);
    // Nothing before slot_localize.
    QCOMPARE(child<QLabel>(widget, "labelContrat")->text(), QString());
    widget.slot_localize();
    QCOMPARE(localized.count(), 1);
    QCOMPARE(child<QLabel>(widget, "labelContrat")->text(), QString("T(QT_SYNC_LICENCE_PLEASE_READ)"));
    QCOMPARE(child<QLabel>(widget, "installQX")->text(), QString("T(QT_BACKUP_BCKP_LH_EULA)"));
    QCOMPARE(child<QCheckBox>(widget, "checkContrat")->text(), QString("T(QT_SYNC_QX_CHECK_EULA)"));
    // The html tags make Qt treat the tooltip as rich text, which lets a long one wrap.
    QCOMPARE(child<QCheckBox>(widget, "checkContrat")->toolTip(), QString("<html>T(QT_BACKUP_BCKP_LH_EULA)</html>"));
    // The extra text comes untranslated after two blank lines, escaped.
    QCOMPARE(child<QLabel>(widget, "introContrat")->text(), QString("The terms. <br/> <br/>Extra &amp; more"));
    // Set outright and not left to Qt's guess from the content, so the breaks are always read as
    // markup.
    QCOMPARE(child<QLabel>(widget, "introContrat")->textFormat(), Qt::RichText);
}

void EulaTest::aWebAddressBecomesALinkWithoutItsDelimiter()
{
    // Two ways for an address to end: the semicolon stays in the text but outside the link, and
    // the line break ends the second address and becomes a single <br/>, not one for each of its
    // two characters.
    answerAgreement("See https://licences.example.org/terms; and http://a.example/b\r\nEnd");
    EulaWidget widget(kAgreement, QString(), true, kHeading);
    widget.slot_localize();
    const QString text = child<QLabel>(widget, "introContrat")->text();
    // The two breaks at the end are added even though the extra text is empty.
    QCOMPARE(text, QString("See <a href='https://licences.example.org/terms' style='color:#E94708'>"
                           "https://licences.example.org/terms</a>; and "
                           "<a href='http://a.example/b' style='color:#E94708'>http://a.example/b</a><br/>End"
                           " <br/> <br/>"));
}

void EulaTest::aClickedLinkOpensInTheBrowser()
{
    // The link is the text's first word, so its place is known.
    answerAgreement("https://licences.example.org/terms; the rest of the agreement.");
    EulaDialog dialog(kAgreement, true, QString(), kHeading);
    dialog.slot_localize();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLabel* text = child<QLabel>(dialog, "introContrat");
    // Ten pixels in from the margin and half a line down falls on the first line of text, inside
    // the address.
    const QPoint onTheLink(text->margin() + 10, text->margin() + text->fontMetrics().height() / 2);
    QTest::mouseMove(text, onTheLink);
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, onTheLink);
    // Waits while events run, since the address may be opened after the click has returned.
    // Comparing the whole list also rules out a second opening and an address with the semicolon
    // in it.
    QTRY_COMPARE(qx::test::openedUrls(), QList<QUrl>{QUrl("https://licences.example.org/terms")});
    QVERIFY(dialog.isVisible());
}

void EulaTest::theMigrationHeadingHidesTheNote()
{
    EulaWidget widget(kAgreement, QString(), true, "QT_BCKP_ONLINE_MIGRATION_EULA_INTRO");
    // The widget is never shown here, so isVisible() would be false for all its parts. isHidden()
    // tells which ones were switched off.
    QVERIFY(!child<QCheckBox>(widget, "checkContrat")->isHidden());
    QVERIFY(child<QLabel>(widget, "installQX")->isHidden());
    // The box and the note are separate: the heading has hidden only the note, and the box goes by
    // this call.
    widget.showAccept(false);
    QVERIFY(child<QCheckBox>(widget, "checkContrat")->isHidden());
    // The same arguments with the usual heading keep the note, so it is the heading alone that
    // hides it.
    EulaWidget usual(kAgreement, QString(), true, kHeading);
    QVERIFY(!child<QLabel>(usual, "installQX")->isHidden());
}

void EulaTest::clearingTheBoxEmitsNothing()
{
    EulaWidget widget(kAgreement, QString(), true, kHeading);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy checked(&widget, &EulaWidget::signal_checkEula);
    clickBox(widget);
    QCOMPARE(checked.count(), 1);
    QCOMPARE(checked.at(0).at(0).toBool(), true);
    // Clears the box without the signal, so the count stays at the one from the click. Code that
    // follows the signal does not learn of this change and has to update its own state.
    widget.clearEulaCheck();
    QVERIFY(!child<QCheckBox>(widget, "checkContrat")->isChecked());
    QCOMPARE(checked.count(), 1);
}

void EulaTest::localizingAgainKeepsTheBox()
{
    EulaDialog dialog(kAgreement, true, QString(), kHeading);
    dialog.slot_localize();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickBox(*dialog.eulaWidget());
    qx::fake::setAnswer("qxAPP_Translate", [](const Call& call) { return Answer(L"U(" + call.args.at(0) + L")"); });
    // A second call must replace texts only. If it built the parts anew or reset the box, the user
    // would lose the acceptance and the button would lock.
    dialog.slot_localize();
    QCOMPARE(child<QLabel>(dialog, "labelContrat")->text(), QString("U(QT_SYNC_LICENCE_PLEASE_READ)"));
    QCOMPARE(child<QCheckBox>(dialog, "checkContrat")->text(), QString("U(QT_SYNC_QX_CHECK_EULA)"));
    QCOMPARE(child<QPushButton>(dialog, "rejectButton")->text(), QString("U(QT_SYNC_BUTTON_NEXT)"));
    QVERIFY(child<QCheckBox>(dialog, "checkContrat")->isChecked());
    QVERIFY(child<QPushButton>(dialog, "rejectButton")->isEnabled());
}

void EulaTest::textAreaFixedOrGrowing()
{
    EulaWidget widget(kAgreement, QString(), false, kHeading);
    QScrollArea* area = child<QScrollArea>(widget, "scrollAreaWelcome");
    // The widget starts with the fixed height, before any call to setFixedSizePolicy.
    QCOMPARE(area->maximumHeight(), 75);
    widget.setFixedSizePolicy(false);
    QCOMPARE(area->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The lower limit stays at 75 while the upper one is lifted. Going back to fixed has to bring
    // the upper limit down again.
    QCOMPARE(area->minimumHeight(), 75);
    QVERIFY(area->maximumHeight() > 75);
    widget.setFixedSizePolicy(true);
    QCOMPARE(area->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(area->maximumHeight(), 75);
    // In the dialog the text fills the widget.
    EulaDialog dialog(kAgreement, false, QString(), kHeading);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.eulaWidget()->size(), QSize(650, 300));
    // Well above 75, so inside the dialog the area is of the growing kind, though a widget on its
    // own starts fixed.
    QVERIFY(child<QScrollArea>(dialog, "scrollAreaWelcome")->height() > 150);
}

void EulaTest::showingAnnouncesTheEndOfAWait()
{
    EulaDialog dialog(kAgreement, false, QString(), kHeading);
    // Connected before the first show, as that one counts too.
    QSignalSpy hide(&dialog, &EulaDialog::signal_hidePleaseWait);
    dialog.show();
    dialog.hide();
    dialog.show();
    // Two shows, two signals: the hide between them adds none, and showing the dialog again
    // announces the end of the wait again.
    QCOMPARE(hide.count(), 2);
}

QX_TEST_CLASS(EulaTest)
#include "EulaTest.moc"
