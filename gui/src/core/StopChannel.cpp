/*
 * Turns a request from another process, or a termination signal, into quitRequested() on the GUI
 * thread. listen() claims the socket and onConnection() answers a complete request line;
 * watchSignals() links the signal handler to onSignal() through a pipe shared by the whole
 * process. requestStop() is the other end of the socket and blocks its caller, needing no event
 * loop. Nothing here quits: a receiver of quitRequested() has to do that.
 */
#include "core/StopChannel.h"

#include "core/PrivateTempFolder.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qx {
namespace core {

namespace {

int s_signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed, so it
// emits nothing itself.
void onTerminate(int)
{
    const char byte = 1;
    if (s_signalPipe[1] >= 0) {
        const ssize_t written = ::write(s_signalPipe[1], &byte, 1);
        (void)written;
    }
}

const char kRequest[] = "quit\n";
const char kAnswer[] = "ok\n";

} // namespace

StopChannel::StopChannel(const QString& applicationName, QObject* parent) : QObject(parent), m_name(applicationName)
{
}

StopChannel::~StopChannel()
{
    if (m_notifier != nullptr) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    }
    if (m_server != nullptr)
        m_server->close();
}

QString StopChannel::socketPath(const QString& applicationName)
{
    const QString folder = PrivateTempFolder::path();
    if (folder.isEmpty())
        return QString();
    QString name = applicationName;
    // A plain file name, whatever the edition calls itself.
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    // Names that differ only in replaced characters share a socket: "My Backup" and "My_Backup"
    // both give "My_Backup.stop".
    return folder + QLatin1Char('/') + name + QLatin1String(".stop");
}

bool StopChannel::listen()
{
    const QString path = socketPath(m_name);
    if (path.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        // A file left by a copy that did not end cleanly; a live copy
        // answers, a dead socket does not.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500))
            return false;
        // Reached only when the probe did not connect within 500 ms; removing the file earlier
        // would cut a running copy off from later requests.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &StopChannel::onConnection);
    return true;
}

void StopChannel::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            // A request may arrive in pieces: "qu" stays buffered until the newline comes with a
            // later readyRead.
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(64);
            if (line == kRequest) {
                socket->write(kAnswer);
                // Sent before the signal, as a receiver may end the program before the event loop
                // writes the answer out.
                socket->flush();
                emit quitRequested();
            } else {
                socket->disconnectFromServer();
            }
        });
    }
}

void StopChannel::watchSignals()
{
    // The pipe must exist before the handlers are installed. Its non-blocking ends keep the
    // handler from stalling on a full pipe and let onSignal() stop once it is empty.
    if (m_notifier != nullptr || ::pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopChannel::onSignal);
    struct sigaction action = {};
    action.sa_handler = &onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void StopChannel::onSignal()
{
    char buffer[16];
    // Empties the pipe, so three signals that arrive before the loop runs give one
    // quitRequested().
    while (::read(s_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    emit quitRequested();
}

bool StopChannel::requestStop(const QString& applicationName, int timeoutMs, int answerTimeoutMs)
{
    const QString path = socketPath(applicationName);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // A copy that listens is there: one still starting reads the request
    // only once its first event loop runs, which a loaded machine delays.
    // A copy that ends first closes the socket, and the wait ends at once.
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine()) {
        // The budget covers the whole wait: with 30000 ms allowed and 12000 gone, the next wait
        // gets 18000.
        const qint64 left = answerTimeoutMs - waited.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(int(left)))
            return false;
    }
    return socket.readLine(64) == kAnswer;
}

} // namespace core
} // namespace qx
