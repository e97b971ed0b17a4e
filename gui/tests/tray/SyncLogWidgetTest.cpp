// The backup and restore progress window: its three states, bars, result
// texts, the full device and the frame around it.
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "fakeengine/FakeEngine.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncMailOptionsModel.h"
#include "model/SyncStartModel.h"
#include "view/frame/ProgressAnimWidget.h"
#include "view/tray/PreSyncAnimWidget.h"
#include "view/tray/SyncLogDialog.h"
#include "view/tray/SyncLogView.h"
#include "view/tray/SyncLogWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QPushButton>
#include <QRegularExpression>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

using qx::model::ModelLazyFactory;
using qx::model::SyncedItem;
using qx::model::SyncStartModel;
using qx::view::SyncLogWidget;

namespace {

// Only the name and the two error fields are set; everything else keeps the item's defaults. The
// zero defaults serve for ordinary lines, while diskFull() passes 769 and 5 to provoke the
// full-device message.
SyncedItem line(const QString& name, int errorType = 0, int errorCode = 0)
{
    SyncedItem item;
    item.setName(name);
    item.setErrorType(errorType);
    item.setErrorCode(errorCode);
    return item;
}

// The grid's cells as "row,column:what", what being a bar's kind or a
// label's text.
QStringList cells(const SyncLogWidget& window)
{
    // With no grid built yet the list stays empty, so a comparison against expected cells fails
    // instead of crashing.
    QStringList result;
    QGridLayout* grid = window.progressGrid();
    if (!grid)
        return result;
    for (int i = 0; i < grid->count(); ++i) {
        // The two spans have to be received because getItemPosition() fills four values, but they
        // are not part of the result.
        int row, column, rs, cs;
        grid->getItemPosition(i, &row, &column, &rs, &cs);
        QWidget* w = grid->itemAt(i)->widget();
        QString what;
        // Bars are recognised by pointer, so the window's accessors must already point at the bars
        // of the current grid. A widget that is neither a known bar nor a label leaves the text
        // after the colon empty.
        if (w == window.filesBar())
            what = "files";
        else if (w == window.mailerBar())
            what = "mail";
        else if (w == window.favoritesBar())
            what = "favourites";
        else if (auto* label = qobject_cast<QLabel*>(w))
            what = label->text();
        result << QString("%1,%2:%3").arg(row).arg(column).arg(what);
    }
    // Sorting makes the result independent of the order in which the window filled the grid. With
    // single-digit positions it gives row 0 (labels) before row 1 (bars), each from left to right,
    // which is the order the expected lists in bars_data() are written in.
    result.sort();
    return result;
}

// A part of the window's form, by its object name (null when gone).
template <typename T>
T* part(const SyncLogWidget& window, const char* name)
{
    // The search goes through all levels of children and needs both the type and the object name
    // to match. Most callers use the result directly, so a renamed widget in the form crashes the
    // test rather than failing a check.
    return window.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

// Every test drives a window, or the list alone, through the shared start model: it calls the
// model's methods or emits its signals, then reads the widgets and the shared log. No backup is
// run; the engine is a fake whose calls can be counted. The checks follow the model calls
// directly, so the window has to react before those calls return.
class SyncLogWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and again before each data row, so changes to
    // the edition, the models or the fake's answers do not reach the next row.
    void init()
    {
        qx::fake::reset();
        edition = edition::makeTest();
        qx::core::ActionControllerLazyFactory::reset();
        // The factory is released before the two models are fetched, so that the fixture and the
        // windows built later share new models instead of those of an earlier test.
        ModelLazyFactory::release();
        model = ModelLazyFactory::getSyncStartModel();
        log = ModelLazyFactory::getSyncLogModel();
    }

    void cleanup()
    {
        // The fixture's own references go before the factory's, otherwise they would keep the
        // models alive beyond the release.
        model.reset();
        log.reset();
        ModelLazyFactory::release();
        // Objects given to deleteLater() normally wait for an event loop. Delivering the deletions
        // here keeps them from running in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Preparing: the pre-backup animation turns, the rest waits.
    void preparing()
    {
        // No start is reported to the model, which is what keeps the window in its preparing
        // state. It must be shown first, since isVisible() is false for every child of a hidden
        // window.
        SyncLogWidget window(model);
        window.show();
        QVERIFY(window.preSyncAnimation());
        QVERIFY(window.preSyncAnimation()->spinner()->isRunning());
        QVERIFY(!part<QWidget>(window, "progressWidget")->isVisible());
        QVERIFY(!window.view()->isVisible());
        QVERIFY(part<QWidget>(window, "inRunButtonWidget")->isVisible());
        QVERIFY(!part<QWidget>(window, "onFinishButtonWidget")->isVisible());
        QVERIFY(!part<QLabel>(window, "ErrorLabel")->isVisible());
        QCOMPARE(part<QPushButton>(window, "trayButton")->text(), QString("T(QT_SYNC_IHM_SYSTEM_TRAY)"));
        QCOMPARE(part<QPushButton>(window, "stopButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_STOP)"));
        QCOMPARE(window.fileProgressLabel()->text(), QString("T(QT_BACKUP_BCKP_BACKUP_IN_PROGRESS)"));
        QVERIFY(!part<QFrame>(window, "progessTextWidget")); // product line 1 has no count line
        // The grid is built only on a start or by an explicit ConstructProgressLayout(), so it is
        // still null here.
        QVERIFY(!window.progressGrid());
    }

    // The list keeps nothing per row: every row has a table's row height,
    // a point and the row drawn there agree, the newest line is on top and
    // the scroll bar steps by whole rows down to the oldest.
    void listRowsByTheirNumber()
    {
        // The view is handed no model, yet the lines added through the start model below turn up
        // in it: both work on the shared log.
        qx::view::SyncLogView view;
        view.resize(600, 10 * 31 + 5);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The thousand lines go in as one batch, and the row count is read only after the batch
        // has ended.
        log->beginBatch();
        for (int i = 0; i < 1000; ++i)
            model->addItemSynced(line(QString("/f%1").arg(i)), qx::model::SSEP_FILES);
        log->endBatch();
        QCOMPARE(view.model()->rowCount(), 1000);
        // An untouched table supplies the expected row height, so the check holds for whatever
        // style and font the test runs with.
        QTableView table;
        QCOMPARE(view.rowHeight(), table.verticalHeader()->defaultSectionSize());
        const int height = view.rowHeight();
        // Whole rows only: a viewport 285 pixels high with rows of 30 gives 9, and the scroll
        // bar's maximum must then be 991. It counts rows, not pixels.
        const int shown = view.viewport()->height() / height;
        QVERIFY(shown >= 1);
        QCOMPARE(view.verticalScrollBar()->maximum(), 1000 - shown);
        // The point lies just right of the first column and one pixel below the top. Lines are
        // numbered from 0, so the newest of 1000 is /f999.
        QCOMPARE(view.indexAt(QPoint(view.columnWidth(0) + 5, 1)).data().toString(), QString("/f999"));
        // The first, the second and the last wholly visible row are tried, with the list still at
        // its top. With rows of 30 pixels, row 1 must start at 30, and the centre of its rectangle
        // must lead back to the same index.
        for (int row : {0, 1, shown - 1}) {
            const QModelIndex index = view.model()->index(row, 2);
            const QRect rect = view.visualRect(index);
            QCOMPARE(rect.top(), row * height);
            QCOMPARE(rect.height(), height);
            QCOMPARE(view.indexAt(rect.center()), index);
        }
        // The last column reaches the list's right edge (the header lays
        // its sections out from the event loop, as a table's does).
        QTRY_COMPARE(view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2), view.viewport()->width());
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
        // Row 999 holds the oldest line. If 9 rows fit, the list must stop at 991, and the ninth
        // visible row is 991 + 8 = 999, so the point one pixel into it finds /f0.
        view.scrollTo(view.model()->index(999, 2));
        QCOMPARE(view.verticalScrollBar()->value(), 1000 - shown);
        QCOMPARE(view.indexAt(QPoint(view.columnWidth(0) + 5, (shown - 1) * height + 1)).data().toString(),
                 QString("/f0"));
        log->clear();
        QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    }

    // Running: bars, the table with its lines, the animation gone for good.
    void running()
    {
        SyncLogWidget window(model);
        window.show();
        // The argument is a set of kinds added together: 4 is files, 1 is mail and 2 is
        // favourites, as the rows of bars_data() show.
        model->startSync(4);
        QVERIFY(window.spinner()->isRunning());
        model->setMaxItem(3, qx::model::SSEP_FILES);
        // This report moves the window from preparing to running. The animation is then expected
        // to be gone, with a null pointer, not merely hidden.
        model->sendPreSyncEnd();
        QVERIFY(!window.preSyncAnimation());
        model->addItemSynced(line("a.txt"), qx::model::SSEP_FILES);
        model->setNewProgession(1, qx::model::SSEP_FILES);
        QVERIFY(part<QWidget>(window, "progressWidget")->isVisible());
        QVERIFY(window.view()->isVisible());
        QCOMPARE(window.filesBar()->maximum(), 3);
        QCOMPARE(window.filesBar()->value(), 1);
        QCOMPARE(window.view()->model()->rowCount(), 1);
        QCOMPARE(window.view()->objectName(), QString("syncView"));
        // The middle column takes no width in this window, though the model still has it: the list
        // test reads its cells from column 2.
        QCOMPARE(window.view()->columnWidth(1), 0);
    }

    void bars_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("kinds");
        QTest::addColumn<QStringList>("expected");
        const QString files = "T(QT_BACKUP_BCKP_BACKUP_IN_PROGRESS)";
        QTest::newRow("line 1, files") << 1 << 4 << QStringList{"0,0:" + files, "1,0:files"};
        QTest::newRow("line 1, files and mail")
            << 1 << 5 << QStringList{"0,0:" + files, "0,1:T(QT_ITEM_MAIL_SOURCE)", "1,0:files", "1,1:mail"};
        QTest::newRow("line 1, all") << 1 << 7
                                     << QStringList{"0,0:" + files, "0,1:T(QT_ITEM_MAIL_SOURCE)",
                                                    "0,2:T(QT_ITEM_BOOKMARK)", "1,0:files", "1,1:mail",
                                                    "1,2:favourites"};
        QTest::newRow("line 2, files") << 2 << 4 << QStringList{"0,0:T(QT_ITEM_FILE)", "1,0:files"};
        QTest::newRow("line 2, files and mail")
            << 2 << 5 << QStringList{"0,0:T(QT_ITEM_MAIL)", "0,1:T(QT_ITEM_FILE)", "1,0:mail", "1,1:files"};
        QTest::newRow("line 2, all") << 2 << 7
                                     << QStringList{"0,0:T(QT_ITEM_MAIL)", "0,1:T(QT_ITEM_BOOKMARK)",
                                                    "0,2:T(QT_ITEM_FILE)", "1,0:mail", "1,1:favourites",
                                                    "1,2:files"};
    }

    // The bars of each kind set; a second start replaces the grid.
    void bars()
    {
        QFETCH(int, line);
        QFETCH(int, kinds);
        QFETCH(QStringList, expected);
        edition->productLine = qx::branding::IBranding::ProductLine(line);
        // The mail source's own text names the mail bar in product line 1.
        qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
            return qx::fake::Answer(call.args.at(0).empty() ? std::wstring() : L"T(" + call.args.at(0) + L")");
        });
        SyncLogWidget window(model);
        // A full grid of three bars is built beforehand, so that the start below has something to
        // replace whatever kinds the row asks for.
        window.ConstructProgressLayout(7);
        model->startSync(kinds);
        QStringList got = cells(window);
        if (line == 1)
            got.replaceInStrings(QRegularExpression("^0,1:T\\(.*\\)$"), "0,1:T(QT_ITEM_MAIL_SOURCE)");
        QCOMPARE(got, expected);
        QCOMPARE(part<QFrame>(window, "frameLayout")->layout(), window.progressGrid());
        // The replaced bars may still be waiting for deletion under the same frame. They must be
        // gone before the count, or findChildren() would find them as well.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Half of the expected cells are labels and half are bars: six cells mean three bars.
        QCOMPARE(part<QFrame>(window, "frameLayout")->findChildren<QProgressBar*>().size(), expected.size() / 2);
        if (line == 2) {
            model->setMaxItem(10, qx::model::SSEP_FILES);
            model->setNewProgession(4, qx::model::SSEP_FILES);
            QCOMPARE(part<QLabel>(window, "filesNumberLabel")->text(), QString("4/10"));
        }
    }

    // A restore's later reports change nothing; a start without kinds
    // builds nothing and resets nothing.
    void restoreReportsAndEmptyStart()
    {
        SyncLogWidget window(model);
        // The first argument tells a restore (1) from a backup (0), and the label takes its text
        // before any report arrives.
        window.initialize(1, true);
        QCOMPARE(window.fileProgressLabel()->text(), QString("T(QT_BACKUP_BCKP_RESTORE_PANEL_STATUS_RESTORING)"));
        model->initRestore(0);
        // The pointer and the single log row are remembered as evidence. A rebuilt grid would have
        // another address, and a cleared log would have no row.
        QGridLayout* grid = window.progressGrid();
        QVERIFY(window.filesBar());
        model->addItemSynced(line("restored.txt"), qx::model::SSEP_FILES);
        model->initRestore(1);
        model->initRestore(2);
        QCOMPARE(window.progressGrid(), grid);
        QCOMPARE(log->rowCount(), 1);
        QCOMPARE(part<QFrame>(window, "frameLayout")->findChildren<QProgressBar*>().size(), 1);
        // No kind is set in 0, so both the grid and the log of the earlier run must survive this
        // start.
        model->startSync(0);
        QCOMPARE(window.progressGrid(), grid);
        QCOMPARE(log->rowCount(), 1);
    }

    void end_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("errorFlag");
        QTest::addColumn<bool>("mail");
        QTest::addColumn<QString>("result");  // the file-progress label
        QTest::addColumn<QString>("error");   // the error line; empty: hidden
        QTest::addColumn<QString>("open");    // the open button
        QTest::addColumn<QString>("progress"); // line 2's progress label
        const QString over = "T(QT_SYNC_SYNC_OVER)";
        const QString open2 = "T(QT_SYNC_MENU_FILE_OPEN)";
        const QString backupDone = "T(BCKP_BACKUP_PANEL_BACKUP_COMPLETE)";
        const QString withError = "T(QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR)";
        const QString restoreWithError = "T(BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR)";
        const QString interrupted = "T(BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED)";
        const QString restoreInterrupted = "T(BCKP_RESTORE_PANEL_RESTORE_INTERRUPTED)";
        const QString interruptedButton = "T(QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED)";
        QTest::newRow("1 backup complete") << 1 << false << "COMPLETE" << false << false
                                           << "T(QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END)" << "" << backupDone << "";
        QTest::newRow("1 restore complete") << 1 << true << "COMPLETE" << false << false
                                            << "T(QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_COPY_END)" << ""
                                            << "T(QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE)" << "";
        QTest::newRow("1 backup with error") << 1 << false << "COMPLETE" << true << false << withError << withError
                                             << backupDone << "";
        QTest::newRow("1 restore with error") << 1 << true << "COMPLETE" << true << false << restoreWithError
                                              << restoreWithError << backupDone << "";
        QTest::newRow("2 backup complete") << 2 << false << "COMPLETE" << false << false << "" << "" << open2 << over;
        QTest::newRow("2 restore complete") << 2 << true << "COMPLETE" << false << false << "" << "" << open2 << over;
        QTest::newRow("2 backup with error") << 2 << false << "COMPLETE" << true << false << withError << withError
                                             << open2 << over;
        QTest::newRow("2 restore with error") << 2 << true << "COMPLETE" << true << false << restoreWithError
                                              << restoreWithError << open2 << over;
        // For these statuses the flag does not decide: an interrupted backup shows the error line
        // although the flag is false, and an unknown status hides it although the flag is true.
        QTest::newRow("1 backup interrupted") << 1 << false << "INTERRUPTED" << false << false << interrupted
                                              << interrupted << interruptedButton << "";
        QTest::newRow("1 restore interrupted") << 1 << true << "INTERRUPTED" << true << false << restoreInterrupted
                                               << restoreInterrupted << interruptedButton << "";
        QTest::newRow("1 unknown") << 1 << false << "UNKNOWN" << true << false << "" << "" << backupDone << "";
        QTest::newRow("2 notSync") << 2 << false << "notSync" << false << false << "" << "" << open2
                                   << "T(QT_SYNC_NOT_SYNC_OVER)";
        // With a mail source selected, the file label ends as the plain name of its bar instead of
        // the closing message.
        QTest::newRow("1 mail source") << 1 << false << "COMPLETE" << false << true << "T(QT_ITEM_FILE)" << ""
                                       << backupDone << "";
    }

    // The end of a run: closing row, result, error line, spinner stopped,
    // the log's error flag cleared for the next run.
    void end()
    {
        QFETCH(int, line);
        QFETCH(bool, restore);
        QFETCH(QString, status);
        QFETCH(bool, errorFlag);
        QFETCH(bool, mail);
        QFETCH(QString, result);
        QFETCH(QString, error);
        QFETCH(QString, open);
        QFETCH(QString, progress);
        // The product line and the mail source are in place before the window is built and the run
        // starts, so both see the setup of this row.
        edition->productLine = qx::branding::IBranding::ProductLine(line);
        if (mail)
            ModelLazyFactory::getSyncMailOptionsModel()->setSelectedSource("outlook");
        SyncLogWidget window(model);
        window.show();
        window.initialize(restore ? 1 : 0, true);
        if (restore)
            model->initRestore(0);
        else
            model->startSync(4);
        // The flag is set after the start and right before the end is signalled, so it is what the
        // window finds in the log when it chooses the result.
        log->setError(errorFlag);
        // Emitting the model's own signal stands in for a finished run. The code 0 keeps the
        // hash-error message of hashErrorMessageFirst() out of the way.
        emit model->signal_syncEnded(status, 0, QString());
        QVERIFY(!part<QWidget>(window, "inRunButtonWidget")->isVisible());
        QVERIFY(part<QWidget>(window, "onFinishButtonWidget")->isVisible());
        QCOMPARE(window.fileProgressLabel()->text(), result);
        QCOMPARE(part<QLabel>(window, "ErrorLabel")->isVisible(), !error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(part<QLabel>(window, "ErrorLabel")->text(), error);
        QCOMPARE(part<QPushButton>(window, "openButton")->text(), open);
        if (line == 2)
            QCOMPARE(part<QLabel>(window, "progressLabel")->text(), progress);
        QVERIFY(!window.spinner()->isRunning());
        // The flag was true for some rows; left standing, it would make the next successful run
        // look like one with errors.
        QVERIFY(!log->hasError());
    }

    // Copies that failed verification: their message comes before the
    // result is set.
    void hashErrorMessageFirst()
    {
        SyncLogWidget window(model);
        window.show();
        model->startSync(4);
        // This starting text is never a label of the window, so the comparison below also fails if
        // the timer did not fire while the message was open.
        QString resultWhenAsked = "not asked";
        // The answer has to be armed before the signal is emitted: the message blocks inside the
        // emit until somebody accepts it.
        qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
        // The timer is tied to this object, so a shot still pending when the test returns is
        // dropped instead of writing to locals that are gone.
        QObject context;
        // The message runs modally: the label is read while it is shown.
        QTimer::singleShot(0, &context, [&] { resultWhenAsked = window.fileProgressLabel()->text(); });
        // The second argument is 0x308, and it brings up the message although the status is
        // COMPLETE. The log's error flag stays false, so the label ends with the ordinary success
        // text once the message is closed.
        emit model->signal_syncEnded("COMPLETE", 0x8 | 0x300, QString());
        QVERIFY(answer.answered());
        QVERIFY2(answer.text().contains("T(QT_BCKP_BACKUP_ENDED_WITH_HASH_ERROR)"), qPrintable(answer.text()));
        QCOMPARE(resultWhenAsked, QString("T(QT_BACKUP_BCKP_BACKUP_IN_PROGRESS)"));
        QCOMPARE(window.fileProgressLabel()->text(), QString("T(QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END)"));
    }

    // With autoMinimise: once, at the fifth line, and never again in this
    // window; without it, never. Also when the lines come in one tick of
    // the poller, which shows them at its end.
    void autoMinimiseOnce()
    {
        for (bool minimise : {true, false}) {
            for (bool inOneTick : {false, true}) {
                edition->minimise = minimise;
                // The limit of one request holds per window, so each of the four combinations
                // needs a new one.
                SyncLogWidget window(model);
                window.show();
                QSignalSpy tray(&window, &SyncLogWidget::signal_systemTray);
                model->startSync(4);
                // A null log means no batch, so the lines arrive one by one. Otherwise the batch
                // stays open until the end of this pass, covering both runs, and closes before the
                // window is destroyed because it was declared later.
                const qx::model::SyncLogModel::Batch tick(inOneTick ? log
                                                                    : QSharedPointer<qx::model::SyncLogModel>());
                for (int i = 0; i < 8; ++i) {
                    model->addItemSynced(line(QString("item %1").arg(i)), qx::model::SSEP_FILES);
                    // Counting from 0, the fifth line is i = 4: the expected counts are 0, 0, 0,
                    // 0, 1, 1, 1, 1 with minimise set, and 0 throughout without it.
                    QCOMPARE(tray.count(), minimise && i >= 4 ? 1 : 0);
                }
                // The second run goes past five lines again with six of them, which shows that a
                // new start does not rearm the request.
                model->startSync(4);
                for (int i = 0; i < 6; ++i)
                    model->addItemSynced(line(QString("again %1").arg(i)), qx::model::SSEP_FILES);
                QCOMPARE(tray.count(), minimise ? 1 : 0);
            }
        }
    }

    void buttons()
    {
        SyncLogWidget window(model);
        QSignalSpy tray(&window, &SyncLogWidget::signal_systemTray);
        QSignalSpy stop(&window, &SyncLogWidget::signal_stopAction);
        QSignalSpy leave(&window, &SyncLogWidget::signal_syncLogclose);
        // Qt's click() also works on a hidden button, so it is the window that has to keep quiet
        // here.
        part<QPushButton>(window, "trayButton")->click(); // hidden: silent
        QCOMPARE(tray.count(), 0);
        window.show();
        part<QPushButton>(window, "trayButton")->click();
        QCOMPARE(tray.count(), 1);
        part<QPushButton>(window, "stopButton")->click();
        QCOMPARE(stop.count(), 1);
        part<QPushButton>(window, "closeSetupButton")->click();
        part<QPushButton>(window, "openButton")->click();
        QCOMPARE(leave.count(), 2);
        // Both buttons leave through the same signal and differ only in its argument: false for
        // close, true for open.
        QCOMPARE(leave.at(0).at(0).toBool(), false);
        QCOMPARE(leave.at(1).at(0).toBool(), true);
        // A disabled button ignores further clicks, so the open request cannot be sent twice.
        QVERIFY(!part<QPushButton>(window, "openButton")->isEnabled());
        window.transformButton();
        // isHidden() asks about the button's own state, whereas isVisible() would also be false
        // because of a hidden parent.
        QVERIFY(part<QPushButton>(window, "openButton")->isHidden());
        QCOMPARE(part<QPushButton>(window, "closeSetupButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_OK)"));
        window.hideMinimizeButton(true);
        QVERIFY(part<QPushButton>(window, "trayButton")->isHidden());
    }

    // Closing the frame, any way, asks to stop, then to leave.
    void dialogClose()
    {
        QSharedPointer<QWidget> content(new SyncLogWidget(model));
        qx::view::SyncLogDialog dialog(content);
        QCOMPARE(dialog.width(), 750);
        QStringList heard;
        // Declared after the list it guards, this object is destroyed first. That cuts both
        // connections, so nothing the dialog emits while it is being destroyed can reach the list.
        QObject context;
        connect(&dialog, &qx::view::SyncLogDialog::signal_stopAction, &context, [&] { heard << "stop"; });
        // The flag is written as a number, so close(1) in the expected list means the signal
        // carried true.
        connect(&dialog, &qx::view::SyncLogDialog::signal_syncLogclose, &context,
                [&](bool goOn) { heard << QString("close(%1)").arg(goOn); });
        dialog.show();
        // close() returns true only when the dialog accepts the event, so asking to stop must not
        // hold the closing back.
        QVERIFY(dialog.close());
        QCOMPARE(heard, (QStringList{"stop", "close(1)"}));
        QVERIFY(!dialog.isVisible());
    }

    // A full device: a restore is stopped through the engine, a backup
    // through the owner; one message per run.
    void diskFull()
    {
        for (bool restore : {true, false}) {
            // The fake keeps its calls between passes. Without this the backup pass would still
            // count the restore's stop call and miss its expected 0.
            qx::fake::clearCalls();
            // The message comes once per run, so each pass gets its own window and its own start.
            SyncLogWidget window(model);
            window.show();
            window.initialize(restore ? 1 : 0, true);
            if (restore)
                model->initRestore(0);
            else
                model->startSync(4);
            QSignalSpy stop(&window, &SyncLogWidget::signal_stopAction);
            // Armed before the line is added, because the message opens inside addItemSynced() and
            // blocks it until answered.
            qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
            model->addItemSynced(line("big.iso", 769, 5), qx::model::SSEP_FILES);
            QVERIFY(answer.answered());
            // No answer is armed for a second message. This line must pass silently, and the
            // counts of 1 below show that it does not ask for another stop either.
            model->addItemSynced(line("bigger.iso", 769, 5), qx::model::SSEP_FILES);
            if (restore) {
                QVERIFY(answer.text().contains("T(BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL)"));
                // The two ways exclude each other: a restore makes one engine call and emits no
                // stop signal, a backup emits one signal and makes no engine call.
                QCOMPARE(int(qx::fake::calls("qxBackup_StopRestore").size()), 1);
                QCOMPARE(stop.count(), 0);
            } else {
                QVERIFY(answer.text().contains("T(QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_WITH_ERROR_DISK_FULL)"));
                QCOMPARE(int(qx::fake::calls("qxBackup_StopRestore").size()), 0);
                QCOMPARE(stop.count(), 1);
            }
        }
    }

  private:
    // Tests change the product line and the minimise setting through this pointer; init() replaces
    // the edition, so the changes last for one test or data row.
    QSharedPointer<edition::TestEdition> edition;
    QSharedPointer<SyncStartModel> model;
    // The same log the windows fill and read, which lets a test set its error flag or check its
    // rows without going through a widget.
    QSharedPointer<qx::model::SyncLogModel> log;
};

QX_TEST_CLASS(SyncLogWidgetTest)
#include "SyncLogWidgetTest.moc"
