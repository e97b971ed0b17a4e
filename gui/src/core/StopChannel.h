#pragma once
// How one copy of the program ends another of the same user: a local socket
// in the user's private temporary folder (PrivateTempFolder), named after
// the application. listen() makes the running copy accept requests; a
// connection that sends the line "quit" makes it emit quitRequested().
// requestStop() (the --stop side) sends that line and waits a bounded time
// for the answer; it reports whether a copy answered. A copy listens from
// early in its start, before its event loop runs: its answer may come late.
//
// SIGTERM and SIGINT are turned into quitRequested() too, through a pipe
// written by the signal handler and read on the GUI thread.
//
// Threads: the GUI thread only (the signal handler only writes a byte).

#include <QObject>
#include <QString>

class QLocalServer;
class QSocketNotifier;

namespace qx {
namespace core {

class StopChannel : public QObject {
    Q_OBJECT

  public:
    explicit StopChannel(const QString& applicationName, QObject* parent = nullptr);
    ~StopChannel() override;

    // The socket's file, or the empty text without a private folder.
    static QString socketPath(const QString& applicationName);

    bool listen();
    void watchSignals();

    // timeoutMs bounds the connection and the sending, answerTimeoutMs the
    // wait for a connected copy's answer.
    static bool requestStop(const QString& applicationName, int timeoutMs = 5000, int answerTimeoutMs = 30000);

  signals:
    void quitRequested();

  private slots:
    void onConnection();
    void onSignal();

  private:
    QString m_name;
    QLocalServer* m_server = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace core
} // namespace qx
