// The vault tutorial over the fake engine (texts "T(key)"), offscreen: its
// texts, the box's first state, one report per toggle, and the ways out
// (OK, a close by the title bar, Escape, "Add Files").
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "fakeengine/FakeEngine.h"
#include "support/ChildWidget.h"
#include "view/vault/TutorialDialog.h"
#include "view/vault/TutorialWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::test::child;
using qx::view::TutorialDialog;

namespace {

// Builds the dialog, works its check box and buttons as a user would, and compares texts,
// visibility and the signals sent. The helpers look widgets up by object name, some in the
// dialog's frame and some in the tutorial widget inside it, so a renamed widget breaks the tests.
// The dialog takes the box's first state in its constructor and its texts from slot_localize(),
// which the tests that need texts call themselves. Signal spies are set up before the box is
// touched, because the order and number of the reports is what is compared.
QCheckBox* box(TutorialDialog& dialog)
{
    return child<QCheckBox>(*dialog.tutorialWidget(), "notShowCheckBox");
}

// The reports of the dialog, "true"/"false" each, in order.
QStringList reports(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& call : spy)
        out << (call.at(0).toBool() ? "true" : "false");
    return out;
}

} // namespace

class TutorialDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void textsAndFirstState_data();
    void textsAndFirstState();
    void eachToggleReportsAtOnce();
    void waysOut_data();
    void waysOut();
};

void TutorialDialogTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    // The edition is chosen before any dialog is built, and again for each row, so no test depends
    // on the one before it.
    edition::make("LOCKVANEBRELLON");
}

void TutorialDialogTest::textsAndFirstState_data()
{
    QTest::addColumn<bool>("notShowAgain");
    QTest::newRow("shown at start") << false;
    QTest::newRow("not shown at start") << true;
}

void TutorialDialogTest::textsAndFirstState()
{
    QFETCH(bool, notShowAgain);
    TutorialDialog dialog(notShowAgain);
    // The value is taken over as it is: true means a ticked box, without any signal or show needed
    // first.
    QCOMPARE(box(dialog)->isChecked(), notShowAgain);
    dialog.slot_localize();
    const QWidget& content = *dialog.tutorialWidget();
    // The shortcut line is the one text without T( ), so it must reach the label without going
    // through the translation.
    const QList<QPair<const char*, QString>> texts = {
        {"tutorialTitleLabel", "T(QT_QJ_4_WAYS_TO_ADD_TITLE)"},
        {"firstBulletLabel1", "T(QT_QJ_4_WAYS_TO_ADD_1)"},
        {"secondBulletLabel", "T(QT_QJ_4_WAYS_TO_ADD_2)"},
        {"thirdBulletLabel", "T(QT_QJ_4_WAYS_TO_ADD_3)"},
        {"fourthBulletLabel1", "T(QT_QJ_4_WAYS_TO_ADD_4)"},
        {"copyPasteLabel", "Ctrl C + Ctrl V"},
    };
    for (const auto& text : texts)
        QCOMPARE(child<QLabel>(content, text.first)->text(), text.second);
    QCOMPARE(child<QPushButton>(content, "addfilesButton")->text(), QString("T(QT_QJ_ADDFILE_TXT)"));
    QCOMPARE(box(dialog)->text(), QString("T(QT_SYNC_DO_NOT_SHOW_AGAIN)"));
    QCOMPARE(child<QPushButton>(dialog, "okButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_OK)"));
    dialog.show();
    QVERIFY(child<QPushButton>(dialog, "okButton")->isVisible());
    // The reject button exists in the frame but must stay hidden. The dialog has to be shown
    // first, or this check would pass for any button.
    QVERIFY(!child<QPushButton>(dialog, "rejectButton")->isVisible());
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
}

void TutorialDialogTest::eachToggleReportsAtOnce()
{
    TutorialDialog dialog(false);
    QSignalSpy changed(&dialog, &TutorialDialog::signal_notShowChanged);
    dialog.show();
    // A check box reacts to clicks on its indicator and label, not over its whole width, so the
    // click goes 5 pixels from the left at half height. A click in the centre of a wide box could
    // miss.
    QTest::mouseClick(box(dialog), Qt::LeftButton, {}, QPoint(5, box(dialog)->height() / 2));
    QTest::mouseClick(box(dialog), Qt::LeftButton, {}, QPoint(5, box(dialog)->height() / 2));
    QTest::mouseClick(box(dialog), Qt::LeftButton, {}, QPoint(5, box(dialog)->height() / 2));
    // The box starts unticked, so three clicks give on, off, on, with one report each and none
    // held back until the dialog closes.
    QCOMPARE(reports(changed), QStringList({"true", "false", "true"}));
}

// Every row starts with one "true" from ticking the box. Both ways of closing report the state
// once more, hence two entries, while OK adds none. Escape and "Add Files" must leave the dialog
// open, and "Add Files" alone sends its own signal.
void TutorialDialogTest::waysOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QStringList>("reported"); // after ticking the box
    QTest::addColumn<int>("addFiles");
    QTest::newRow("OK") << "ok" << false << QStringList({"true"}) << 0;
    QTest::newRow("title bar close") << "close" << false << QStringList({"true", "true"}) << 0;
    QTest::newRow("frame close button") << "closeButton" << false << QStringList({"true", "true"}) << 0;
    QTest::newRow("Escape") << "escape" << true << QStringList({"true"}) << 0;
    QTest::newRow("Add Files") << "add" << true << QStringList({"true"}) << 1;
}

void TutorialDialogTest::waysOut()
{
    QFETCH(QString, way);
    QFETCH(bool, visible);
    QFETCH(QStringList, reported);
    QFETCH(int, addFiles);
    TutorialDialog dialog(false);
    dialog.slot_localize();
    QSignalSpy changed(&dialog, &TutorialDialog::signal_notShowChanged);
    QSignalSpy add(&dialog, &TutorialDialog::signal_addFileClicked);
    dialog.show();
    // The box is ticked by code after the spy is in place, so the first report of each row comes
    // from here and anything further from the way out.
    box(dialog)->setChecked(true);
    // Each name stands for one user action; a name not listed here falls through to the "Add
    // Files" click, which is how the "add" row gets there.
    if (way == "ok")
        QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    else if (way == "close")
        dialog.close();
    else if (way == "closeButton")
        QTest::mouseClick(child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
    else if (way == "escape")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(child<QPushButton>(*dialog.tutorialWidget(), "addfilesButton"), Qt::LeftButton);
    QCOMPARE(dialog.isVisible(), visible);
    QCOMPARE(reports(changed), reported);
    QCOMPARE(add.count(), addFiles);
    // Hidden, never destroyed: the box stays as the user left it.
    QVERIFY(box(dialog)->isChecked());
    // A dialog's result starts as Rejected, so Accepted shows that the OK button really accepted
    // it and did not merely hide it.
    if (way == "ok")
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QX_TEST_CLASS(TutorialDialogTest)
#include "TutorialDialogTest.moc"
