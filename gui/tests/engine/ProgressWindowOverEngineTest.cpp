// ctest-label: engine
// The progress window following real runs of libqxBackup, in this run's
// fresh HOME: a backup of 200 files in 4 folders to its end, and, in a
// private mount namespace, a restore into a 1 MiB tmpfs that fills up,
// which the window stops through the engine (the engine's worker held at
// the first failure until the window asked for the stop: it would otherwise
// be free to copy everything first on a busy machine).
#include "engine/EngineRun.h"
#include "engine/EngineTestSupport.h"
#include "engine/OverEngine.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "app/Application.h"
#include "core/AppActionController.h"
#include "events/EventQueue.h"
#include "events/IObserver.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "view/frame/ProgressAnimWidget.h"
#include "view/tray/SyncLogView.h"
#include "view/tray/SyncLogWidget.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <tinyxml.h>

using qx::core::AppActionController;
using qx::model::ModelLazyFactory;
using qx::test::EngineRun;
using qx::test::logLines;
using qx::test::writeFile;
using qx::view::SyncLogWidget;

namespace {

QString translated(const char* key)
{
    return AppActionController::translate(QLatin1String(key));
}

// Whether the window shows its closing row, its in-run buttons gone.
bool showsItsEnd(const SyncLogWidget& window)
{
    return window.findChild<QWidget*>("onFinishButtonWidget")->isVisible() &&
           !window.findChild<QWidget*>("inRunButtonWidget")->isVisible();
}

// Whether the spinner turned when the first line came.
struct SpinnerAtFirstLine {
    explicit SpinnerAtFirstLine(const SyncLogWidget& window)
    {
        QObject::connect(ModelLazyFactory::getSyncLogModel().data(), &qx::model::SyncLogModel::signal_fistItemAdded,
                         &context, [this, &window] { turning = window.spinner()->isRunning(); });
    }
    bool turning = false;
    QObject context;
};

const int kRestoredFiles = 1000;

// Holds the thread that pushes the first "exception" event of a full device
// (the engine's worker, reporting the copy it refused) until the window has
// asked the engine to stop, or the run's bound has passed: the restore's
// other copies cannot run before the stop, however the machine's load
// shares the processors between the worker and the window.
class HoldAtTheFirstFailure : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override
    {
        if (!message || !message->getEvent() || message->getEvent()->getType() != "exception")
            return;
        // A full device's (code 28): the one the window answers with a stop.
        TiXmlElement event("event");
        message->getEvent()->save(event);
        const TiXmlElement* exception = event.FirstChildElement("exception");
        if (exception == nullptr || exception->Attribute("code") == nullptr ||
            std::string(exception->Attribute("code")) != "28")
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        if (held_)
            return;
        held_ = true;
        released_.wait_for(lock, std::chrono::milliseconds(qx::test::kRunWaitMs), [this] { return stopAsked_; });
    }
    void stopAsked()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopAsked_ = true;
        }
        released_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool stopAsked_ = false;
};

int progressFail(const QString& what)
{
    std::printf("%s\n", qPrintable(what));
    return 1;
}

// Below a private /mnt: a folder backed up, then restored through the window
// into a 1 MiB tmpfs: its first file (2 MiB) cannot fit, the many small ones
// after it fit at first, and the restore would go on without the stop.
int fullRestoreChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir("/mnt/FULL", 0755) != 0 ||
        ::mount("none", "/mnt/FULL", "tmpfs", 0, "size=1m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return qx::test::kNoMounts;
    }
    QTemporaryDir root(QDir::homePath() + "/fullrestore-XXXXXX");
    const QString base = QDir(root.path()).canonicalPath();
    const QString source = base + "/source";
    for (int i = 0; i < kRestoredFiles; ++i)
        writeFile(QString("%1/Photos/photo%2.jpg").arg(source).arg(i, 4, 10, QChar('0')),
                  QByteArray(i == 0 ? 2 << 20 : 1024, char('a' + i % 26)));
    QDir().mkpath(base + "/device");
    EngineRun run;
    QString problem = run.start(base + "/device", source);
    if (problem.isEmpty())
        problem = run.backUp();
    if (!problem.isEmpty())
        return progressFail(problem);
    ModelLazyFactory::getSyncLogModel()->clear();

    SyncLogWidget window(run.model);
    window.show();
    window.initialize(1, true);
    // Connected after the window: runs once its handling (the stop, then the
    // message) is over.
    const auto hold = std::make_shared<HoldAtTheFirstFailure>();
    QObject context;
    QObject::connect(ModelLazyFactory::getSyncLogModel().data(), &qx::model::SyncLogModel::signal_diskFull, &context,
                     [hold] { hold->stopAsked(); });
    const std::shared_ptr<qx::events::EventQueue> events = qx::app::Application::getInstance().getEventQueue();
    events->addObserver(hold);
    qx::test::ModalAnswer message = qx::test::autoAnswerNextModal(QDialog::Accepted, qx::test::kRunWaitMs);
    problem = run.restore(source + "/Photos", "/mnt/FULL");
    events->removeObserver(hold);
    hold->stopAsked();
    if (!problem.isEmpty())
        return progressFail(problem);
    if (!message.answered())
        return progressFail("no message; log: " + logLines().mid(0, 5).join(','));
    if (!message.text().contains(translated("BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL")))
        return progressFail("the message said: " + message.text());
    if (run.diskFull != 1)
        return progressFail(QString("disk full announced %1 times").arg(run.diskFull));
    // The first file did not fit; the stop came long before the last one.
    const QStringList lines = logLines();
    if (!lines.contains(QString("/mnt/FULL/Photos/photo0000.jpg|770")))
        return progressFail("no red line for the first file: " + lines.mid(0, 5).join(','));
    const int copies = run.statuses(qx::core::REQ_FS_EVENT).count("COPYING");
    if (run.ended.size() != 2 || !run.ended.last().startsWith("INTERRUPTED|") || copies >= kRestoredFiles)
        return progressFail(QString("not stopped: %1 after %2 copies").arg(run.ended.join(',')).arg(copies));
    if (run.requestsOf(qx::core::REQ_COPY_END) != QStringList({"error|ERROR_ANY"}))
        return progressFail("restore reported " + run.requestsOf(qx::core::REQ_COPY_END).join(','));
    // The window at its end: the interruption said, the spinner stopped.
    const QString interrupted = translated("BCKP_RESTORE_PANEL_RESTORE_INTERRUPTED");
    if (!showsItsEnd(window) || window.spinner()->isRunning())
        return progressFail("the window is not at its end");
    if (window.fileProgressLabel()->text() != interrupted ||
        window.findChild<QLabel*>("ErrorLabel")->text() != interrupted)
        return progressFail("the window said: " + window.fileProgressLabel()->text());
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(FullRestoreChild, fullRestoreChild)

} // namespace

class ProgressWindowOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void backupOf200Files();
    void restoreOntoAFullDevice();
};

void ProgressWindowOverEngineTest::backupOf200Files()
{
    QTemporaryDir root(QDir::homePath() + "/window-XXXXXX");
    const QString base = QDir(root.path()).canonicalPath();
    const QString source = base + "/source";
    QStringList items;
    for (const char* folder : {"Letters", "Photos", "Music", "Notes"}) {
        items << source + "/" + folder;
        for (int i = 0; i < 50; ++i) {
            const QString path = QString("%1/%2/file%3.txt").arg(source, folder).arg(i);
            QVERIFY(writeFile(path, QByteArray(512 + i, char('a' + i % 26))));
            items << path;
        }
    }
    QVERIFY(QDir().mkpath(base + "/device"));
    EngineRun run;
    QString problem = run.start(base + "/device", source);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    SyncLogWidget window(run.model);
    window.show();
    SpinnerAtFirstLine spinner(window);
    problem = run.backUp();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QCOMPARE(run.ended, QStringList({"COMPLETE|0|"}));
    // A row per file and folder, all green, in the window's own table.
    QCOMPARE(window.view()->model(), ModelLazyFactory::getSyncLogModel().data());
    QCOMPARE(window.view()->model()->rowCount(), items.size());
    QStringList lines = logLines();
    lines.sort();
    QStringList expected;
    for (const QString& item : items)
        expected << item + "|0";
    expected.sort();
    QCOMPARE(lines, expected);
    QVERIFY(window.view()->isVisible());
    QVERIFY(!window.preSyncAnimation());
    // The count is every item of the source, its root included.
    QCOMPARE(run.maximum, items.size() + 1);
    QCOMPARE(window.filesBar()->maximum(), run.maximum);
    QCOMPARE(window.filesBar()->value(), run.maximum);
    // Ended: the result without error, the spinner that turned stopped.
    QVERIFY(showsItsEnd(window));
    QCOMPARE(window.fileProgressLabel()->text(), translated("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END"));
    QVERIFY(!window.findChild<QLabel*>("ErrorLabel")->isVisible());
    QVERIFY(spinner.turning);
    QVERIFY(!window.spinner()->isRunning());
}

void ProgressWindowOverEngineTest::restoreOntoAFullDevice()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("FullRestoreChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(ProgressWindowOverEngineTest)
#include "ProgressWindowOverEngineTest.moc"
