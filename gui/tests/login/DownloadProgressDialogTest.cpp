// The update download window over the download model, in the shipped
// edition (texts "T(key)"): what each sequence of the model's reports shows
// and how the modal run ends, the texts a change of language puts back, and
// the window the flow controllers' maker builds.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "controller/FlowDialogs.h"
#include "fakeengine/FakeEngine.h"
#include "model/DownloadUpdateModel.h"
#include "support/ChildWidget.h"
#include "view/frame/QtWidgetFactory.h"
#include "view/login/DownloadProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using qx::model::DownloadUpdateModel;
using qx::test::child;
using qx::view::DownloadProgressDialog;

namespace {

// The model takes its sizes in bytes and the window shows them in whole KiB, so the scripts below
// multiply by this to get figures that are easy to compare with the labels.
const unsigned long KiB = 1024;

// One sequence of the model's reports and the user's press of Cancel, run
// once the window's modal loop runs.
struct Script {
    // Becomes the name of the data row, so a failure names the sequence it came from.
    const char* name;
    // Runs inside the modal loop. A sequence must end the dialog itself, by cancel or by the done
    // report, or the guard timer of runScript ends it.
    std::function<void(DownloadUpdateModel&, DownloadProgressDialog&)> steps;
    // What exec() returns: 0 after Cancel, 1 after the done report. 99 is kept for the guard timer
    // and appears in no row.
    int result;
    const char* message; // the key the message line shows at the end
    // The sizes are the label texts in whole KiB, rounded down, as they stand after the dialog has
    // ended.
    const char* downloaded;
    const char* total;
    // Shown as the model reports it, with no division by 1024.
    const char* speed;
    int percent;
};

// click() runs the connected slots before it returns, so the dialog has taken the press when the
// script goes on. It does nothing on a disabled button, so the rows that use it also need Cancel
// to stay enabled, after an error as well.
void cancel(DownloadProgressDialog& dialog)
{
    child<QPushButton>(dialog, "CancelButton")->click();
}

const Script kScripts[] = {
    {"cancel before any report", [](DownloadUpdateModel&, DownloadProgressDialog& d) { cancel(d); }, 0,
     "BCKP_UPDATE_DOWNLOADING", "0", "0", "0", 0},
    {"under 1024 bytes",
     [](DownloadUpdateModel& m, DownloadProgressDialog& d) {
         // The total comes first, then the bytes received, the percentage and the speed. Both
         // sizes are under 1024 and show as 0, yet the bar stands at 97: it takes the reported
         // percentage and does not work it out from the rounded sizes.
         m.setNewProgression(1023, 1000, 97, 3, 1);
         cancel(d);
     },
     0, "BCKP_UPDATE_DOWNLOADING", "0", "0", "3", 97},
    {"99 percent keeps the message",
     [](DownloadUpdateModel& m, DownloadProgressDialog& d) {
         // One byte short of 2028 KiB: the label must show 2027, so the size is cut and not
         // rounded to the nearest. At 99 the message is still the one set before the run.
         m.setNewProgression(2048 * KiB, 2027 * KiB + 1023, 99, 250, 1);
         cancel(d);
     },
     0, "BCKP_UPDATE_DOWNLOADING", "2027", "2048", "250", 99},
    {"100 percent finalises and stays open",
     [](DownloadUpdateModel& m, DownloadProgressDialog& d) {
         // At 100 the message changes to the finalising text, but only the done report closes the
         // window.
         m.setNewProgression(2048 * KiB, 2048 * KiB, 100, 250, 0);
         // A failed QVERIFY returns from this lambda only. Cancel is then not pressed, and the
         // guard timer ends the run.
         QVERIFY(d.isVisible());
         cancel(d);
     },
     0, "BCKP_UPDATE_FINALIZATION", "2048", "2048", "250", 100},
    {"done closes with 1",
     [](DownloadUpdateModel& m, DownloadProgressDialog&) {
         m.setNewProgression(2048 * KiB, 2048 * KiB, 100, 250, 0);
         // No Cancel follows: this report alone must end exec() with 1, and it replaces the
         // finalising text that the report before it has just put up.
         m.sendSignalDownloadDone("/tmp/update");
     },
     1, "BCKP_UPDATE_DOWNLOAD_COMPLETED", "2048", "2048", "250", 100},
    {"error then cancel",
     [](DownloadUpdateModel& m, DownloadProgressDialog& d) {
         m.setNewProgression(4096 * KiB, 1536 * KiB, 37, 120, 20);
         // The error puts its own text in the message line and sets the speed from 120 back to 0,
         // while the sizes and the bar keep their last values. The reason passed here is not part
         // of the expected message.
         m.sendSignalDownloadError("connection reset by peer");
         QVERIFY(d.isVisible());
         cancel(d);
     },
     0, "QT_BACKUP_BCKP_UPDATE_DOWNLOAD_INTERUPTED_ERROR", "1536", "4096", "0", 37},
    {"done after an error still closes with 1",
     [](DownloadUpdateModel& m, DownloadProgressDialog&) {
         m.sendSignalDownloadError("timeout");
         // An error does not stop the window from following the model: this report brings the
         // speed back to 80 and fills the bar, and the done report still counts as success.
         m.setNewProgression(4096 * KiB, 4096 * KiB, 100, 80, 0);
         m.sendSignalDownloadDone("/tmp/update");
     },
     1, "BCKP_UPDATE_DOWNLOAD_COMPLETED", "4096", "4096", "80", 100},
};

QString label(const DownloadProgressDialog& dialog, const char* name)
{
    return child<QLabel>(dialog, name)->text();
}

// Runs the window modally; the script runs once its loop runs, and a window
// still open 10 s later ends with 99.
int runScript(DownloadUpdateModel& model, DownloadProgressDialog& dialog, const Script& script)
{
    // A zero timer fires only once an event loop runs, which here is the one exec() starts. With
    // the dialog as context, a timer still pending when the dialog is destroyed never calls its
    // lambda.
    QTimer::singleShot(0, &dialog, [&] { script.steps(model, dialog); });
    // Without this a sequence that fails to close the window would block the whole test run. 99
    // matches no expected result, so the case fails instead.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(99); });
    return dialog.exec();
}

} // namespace

class DownloadProgressDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void startsOffering();
    void reports_data();
    void reports();
    void aChangeOfLanguagePutsTheOfferBack();
    void theControllersMakerShowsTheirMessage();
};

void DownloadProgressDialogTest::init()
{
    // Qt Test calls this before each test function and each data row. The reset keeps the "FR("
    // answer of the language test from reaching the tests that expect "T(key)".
    qx::fake::reset();
    edition::make("LOCKVANEBRELLON");
}

void DownloadProgressDialogTest::startsOffering()
{
    QSharedPointer<DownloadUpdateModel> model(new DownloadUpdateModel);
    DownloadProgressDialog dialog(model);
    // A child of a hidden window always reports isVisible() as false, so without this the two
    // checks at the end would pass whatever the dialog does.
    dialog.show();
    QCOMPARE(label(dialog, "MessageLabel"), QString("T(BCKP_UPDATE_AVAILABLE)"));
    QCOMPARE(child<QPushButton>(dialog, "CancelButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_CANCEL)"));
    QCOMPARE(label(dialog, "SizeUnit"), QString("T(QT_BACKUP_BCKP_G_KB)"));
    QCOMPARE(label(dialog, "SpeedUnit"), QString("T(BCKP_UPDATE_DOWNLOAD_RATE)"));
    // The size line is made of three labels. Joined, they show that both figures start at 0 before
    // any report.
    QCOMPARE(label(dialog, "DownloadedSize") + label(dialog, "Separator") + label(dialog, "MaxSize"), QString("0/0"));
    // Cancel of the form is the one way out: no frame buttons, and in
    // product line 1 no close button either.
    QVERIFY(!child<QWidget>(dialog, "frameOkCancelButtons")->isVisible());
    QVERIFY(!child<QWidget>(dialog, "closeButton")->isVisible());
}

void DownloadProgressDialogTest::reports_data()
{
    // The column holds an index into kScripts and not the Script, as a plain int needs no meta
    // type registration.
    QTest::addColumn<int>("script");
    for (int i = 0; i < int(sizeof kScripts / sizeof kScripts[0]); ++i)
        QTest::newRow(kScripts[i].name) << i;
}

void DownloadProgressDialogTest::reports()
{
    QFETCH(int, script);
    const Script& s = kScripts[script];
    QSharedPointer<DownloadUpdateModel> model(new DownloadUpdateModel);
    DownloadProgressDialog dialog(model);
    // The text is passed ready for display, not as a key. The first row, which cancels before any
    // report, shows that it stays until a report replaces it.
    dialog.setProgressMessage("T(BCKP_UPDATE_DOWNLOADING)");
    // exec() hides the window on return but does not destroy it, so the labels below can still be
    // read in their last state.
    QCOMPARE(runScript(*model, dialog, s), s.result);
    QCOMPARE(label(dialog, "MessageLabel"), QString("T(%1)").arg(s.message));
    QCOMPARE(label(dialog, "DownloadedSize"), QString(s.downloaded));
    QCOMPARE(label(dialog, "MaxSize"), QString(s.total));
    QCOMPARE(label(dialog, "Speed"), QString(s.speed));
    QCOMPARE(child<QProgressBar>(dialog, "progressBar")->value(), s.percent);
    // The caption is the same in all rows: neither an error nor the end of the download renames
    // the button.
    QCOMPARE(child<QPushButton>(dialog, "CancelButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_CANCEL)"));
}

void DownloadProgressDialogTest::aChangeOfLanguagePutsTheOfferBack()
{
    QSharedPointer<DownloadUpdateModel> model(new DownloadUpdateModel);
    DownloadProgressDialog dialog(model);
    dialog.setProgressMessage("T(BCKP_UPDATE_DOWNLOADING)");
    // Gives the size label a value other than its initial 0, so the last check can tell a kept
    // figure from a reset one.
    model->setNewProgression(10 * KiB, 5 * KiB, 50, 7, 1);
    // Changes the answers for later calls only. The texts on show stay in "T(key)" until the
    // window asks again.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        return qx::fake::Answer(L"FR(" + call.args.at(0) + L")");
    });
    QSignalSpy changed(&dialog, &DownloadProgressDialog::signal_languageChanged);
    // The slot is called by name, and invokeMethod returns false if there is none. Within one
    // thread the call is direct, so the signal has been counted by the next line.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "slot_localize"));
    QCOMPARE(changed.count(), 1);
    // The slot writes the offer again whatever the line showed: the downloading message set above
    // is lost, and a caller that wants it has to set it anew.
    QCOMPARE(label(dialog, "MessageLabel"), QString("FR(BCKP_UPDATE_AVAILABLE)"));
    QCOMPARE(child<QPushButton>(dialog, "CancelButton")->text(), QString("FR(QT_SYNC_IHM_DIALOG_CANCEL)"));
    QCOMPARE(label(dialog, "SpeedUnit"), QString("FR(BCKP_UPDATE_DOWNLOAD_RATE)"));
    // The figures stay.
    QCOMPARE(label(dialog, "DownloadedSize"), QString("5"));
}

void DownloadProgressDialogTest::theControllersMakerShowsTheirMessage()
{
    QSharedPointer<DownloadUpdateModel> model(new DownloadUpdateModel);
    // The maker is a shared setting of FlowDialogs. It is taken back right after the one call,
    // before any check that could leave this function early and let it reach later tests.
    qx::controller::FlowDialogs::setDownloadDialogMaker(&qx::view::QtWidgetFactory::newDownloadDialog);
    // No parent is given, so the unique_ptr is the owner. The message is plain text and must
    // appear as it is, without passing through the translation.
    std::unique_ptr<QDialog> made(qx::controller::FlowDialogs::makeDownloadDialog(model, "Downloading", nullptr));
    qx::controller::FlowDialogs::setDownloadDialogMaker(nullptr);
    // The maker returns a plain QDialog. The cast gives null if it built another kind of window.
    auto* dialog = qobject_cast<DownloadProgressDialog*>(made.get());
    QVERIFY(dialog != nullptr);
    QCOMPARE(label(*dialog, "MessageLabel"), QString("Downloading"));
    // The window follows the model it was made over.
    QTimer::singleShot(0, dialog, [&model] { model->sendSignalDownloadDone("/tmp/update"); });
    QTimer::singleShot(10000, dialog, [dialog] { dialog->done(99); });
    QCOMPARE(dialog->exec(), 1);

    // This way in takes no message, so the window starts with the offer, although the same model
    // has already reported its download as done.
    QSharedPointer<DownloadProgressDialog> shared = qx::view::QtWidgetFactory().createDownloadProgressDialog(model, nullptr);
    QCOMPARE(label(*shared, "MessageLabel"), QString("T(BCKP_UPDATE_AVAILABLE)"));
}

QX_TEST_CLASS(DownloadProgressDialogTest)
#include "DownloadProgressDialogTest.moc"
