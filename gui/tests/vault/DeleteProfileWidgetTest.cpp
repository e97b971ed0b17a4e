// The vault delete dialog: its two stages on one object, Yes following the
// box, and every way out (Yes, Cancel, a close) in either stage.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "support/ChildWidget.h"
#include "view/vault/DeleteProfileWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using qx::test::child;
using qx::view::DeleteProfileWidget;

namespace deletetest {

// The rows of exits() carry these as int and cast them back; Close means closing the window
// without pressing a button.
enum Exit { Yes, Cancel, Close };

// Runs the dialog and leaves it the way given once its loop runs; a dialog
// still open after 10 s ends with 99.
int runAndLeave(DeleteProfileWidget& dialog, Exit exit)
{
    // Queued before exec() so that it runs inside the dialog's loop. Capturing exit by value and
    // using the dialog as context ties the timer to the dialog's life.
    QTimer::singleShot(0, &dialog, [&dialog, exit] {
        if (exit == Yes)
            child<QPushButton>(dialog, "okButton")->click();
        else if (exit == Cancel)
            child<QPushButton>(dialog, "rejectButton")->click();
        else
            dialog.close();
    });
    // 99 is neither Accepted (1) nor Rejected (0), so a dialog that does not leave fails the
    // caller's comparison instead of hanging the test. The timer is not cancelled by a normal
    // exit; it stays pending as long as the dialog object lives.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(99); });
    return dialog.exec();
}

} // namespace deletetest

// The dialog is one object used for two questions: Yes in the first stage ends exec(), the caller
// then calls translateDeleteDialog() and runs the same object again. The tests check the stages
// separately, then each way out of both.
class DeleteProfileWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void firstStageAsksAndYesFollowsTheBox();
    void secondStageWarnsWithoutTheBox();
    void exits_data();
    void exits();

  private:
    // Created with the test object, so before the first init(), and shared by all the tests, which
    // only hand it to the dialogs.
    QSharedPointer<qx::model::ProfileModel> m_vault{new qx::model::BackupProfileModel};
};

void DeleteProfileWidgetTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::make("LOCKVANEBRELLON");
}

void DeleteProfileWidgetTest::firstStageAsksAndYesFollowsTheBox()
{
    DeleteProfileWidget dialog(m_vault);
    dialog.show();
    QPushButton* yes = child<QPushButton>(dialog, "okButton");
    QCheckBox* box = child<QCheckBox>(dialog, "confirmDeleteCheckBox");
    QCOMPARE(yes->text(), QString("T(QT_SYNC_IHM_DIALOG_YES)"));
    QCOMPARE(child<QPushButton>(dialog, "rejectButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_CANCEL)"));
    QCOMPARE(child<QLabel>(dialog, "questionDeleteLabel")->text(), QString("T(QT_SYNC_INIT_QUESTION)"));
    QCOMPARE(box->text(), QString("T(QT_SYNC_MESSAGE_READED)"));
    QVERIFY(box->isVisible());
    QVERIFY(!box->isChecked());
    QVERIFY(!yes->isEnabled());
    // The box starts unticked, so three clicks give true, false, true: Yes must be enabled,
    // disabled again, and enabled once more.
    for (bool ticked : {true, false, true}) {
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->isChecked(), ticked);
        QCOMPARE(yes->isEnabled(), ticked);
    }
}

void DeleteProfileWidgetTest::secondStageWarnsWithoutTheBox()
{
    DeleteProfileWidget dialog(m_vault);
    dialog.show();
    QTest::mouseClick(child<QCheckBox>(dialog, "confirmDeleteCheckBox"), Qt::LeftButton);
    // The second pass calls translateDeleteDialog() on a dialog already in the second stage, which
    // must stay there and not switch back.
    for (int time = 0; time < 2; ++time) {
        dialog.translateDeleteDialog();
        QVERIFY(!child<QCheckBox>(dialog, "confirmDeleteCheckBox")->isVisible());
        QCOMPARE(child<QLabel>(dialog, "questionDeleteLabel")->text(), QString("T(QT_SYNC_INIT_CONFIRMATION)"));
        QVERIFY(child<QPushButton>(dialog, "okButton")->isEnabled());
    }
}

void DeleteProfileWidgetTest::exits_data()
{
    QTest::addColumn<bool>("secondStage");
    QTest::addColumn<int>("exit");
    QTest::addColumn<int>("result");
    // Two stages times three exits give six rows, named for example "second stage, close". The
    // expected result depends on the exit alone, not on the stage.
    for (bool second : {false, true}) {
        const char* stage = second ? "second" : "first";
        QTest::addRow("%s stage, yes", stage) << second << int(deletetest::Yes) << int(QDialog::Accepted);
        QTest::addRow("%s stage, cancel", stage) << second << int(deletetest::Cancel) << int(QDialog::Rejected);
        QTest::addRow("%s stage, close", stage) << second << int(deletetest::Close) << int(QDialog::Rejected);
    }
}

void DeleteProfileWidgetTest::exits()
{
    QFETCH(bool, secondStage);
    QFETCH(int, exit);
    QFETCH(int, result);
    DeleteProfileWidget dialog(m_vault);
    // Needed for the Yes exits: click() on a disabled button does nothing, so with the box
    // unticked the run would last until the 99 timer.
    child<QCheckBox>(dialog, "confirmDeleteCheckBox")->click();
    if (secondStage) {
        // Reaches the second stage as the dialog's user does: Yes hides the dialog without
        // destroying it, the texts change, and the line below runs exec() again on the same
        // object.
        QCOMPARE(deletetest::runAndLeave(dialog, deletetest::Yes), int(QDialog::Accepted));
        dialog.translateDeleteDialog();
    }
    QCOMPARE(deletetest::runAndLeave(dialog, deletetest::Exit(exit)), result);
    QVERIFY(!dialog.isVisible());
}

QX_TEST_CLASS(DeleteProfileWidgetTest)
#include "DeleteProfileWidgetTest.moc"
