#pragma once
// Answering the modal dialogs a test causes, and running after a quit.
//
// ModalSequence answers the modal dialogs shown while it lives, one result
// each in turn, and records their classes. Bounded: after `timeoutMs`
// every modal dialog still open is rejected, for as long as the object
// lives, and timedOut() says so.
//
// forgetQuit(): after QxApplication::quit, which ends the event loops, Qt
// refuses every new one (a modal dialog's included) until the
// application's own loop has run, so it runs once and ends at once.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace qx {
namespace test {

class ModalSequence : public QObject {
  public:
    explicit ModalSequence(QList<int> results, int timeoutMs = 60000)
        : results_(std::move(results)), deadline_(timeoutMs)
    {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(10);
    }

    QStringList classes() const { return classes_; }
    bool timedOut() const { return timedOut_; }

  private:
    void tick()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (deadline_.hasExpired()) {
            // Every modal dialog still open (nested ones too) is ended.
            timedOut_ = timedOut_ || dialog != nullptr || !results_.isEmpty();
            if (dialog != nullptr)
                dialog->done(QDialog::Rejected);
            return;
        }
        if (dialog == nullptr || dialog == last_ || results_.isEmpty())
            return;
        last_ = dialog;
        classes_ << dialog->metaObject()->className();
        dialog->done(results_.takeFirst());
    }

    QList<int> results_;
    QDeadlineTimer deadline_;
    QTimer timer_;
    QPointer<QDialog> last_;
    QStringList classes_;
    bool timedOut_ = false;
};

// After QxApplication::quit, which ends the event loops: Qt refuses every
// new one (a modal dialog's included) until the application's own loop has
// run, so it runs once and ends at once.
inline void forgetQuit()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace test
} // namespace qx
