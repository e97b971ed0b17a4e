/*
 * Turns QtKeychain's asynchronous jobs into blocking calls. Each operation builds a job for the
 * service and key, passes it to run, and maps the shared outcome to its own result. While run
 * waits, its event loop keeps delivering other events, so other slots of the program may run
 * before a call returns.
 */
#include "core/KeychainCredentialStore.h"

#include <QEventLoop>
#include <QSharedPointer>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace qx {
namespace core {

namespace {

// The defaults describe a job that has not answered: done stays false after a timeout, and text is
// filled by read jobs only.
struct Outcome {
    bool done = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Starts the job (which deletes itself when it has finished) and waits for
// it at most timeoutMs. The outcome is shared with the job's handler, so a
// late answer touches nothing of this frame.
QSharedPointer<Outcome> run(QKeychain::Job* job, int timeoutMs)
{
    const QSharedPointer<Outcome> outcome = QSharedPointer<Outcome>::create();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    // The loop is also the connection's context object, so destroying it on return disconnects the
    // handler and its reference to the loop is never used afterwards.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job* finished) {
        outcome->done = true;
        outcome->error = finished->error();
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            outcome->text = reader->textData();
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    job->start();
    // If the job finished inside start, its quit came before exec and had no effect; entering the
    // loop would then wait for the whole timeout.
    if (!outcome->done)
        loop.exec();
    return outcome;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(const QString& service, int timeoutMs)
    : service_(service), timeoutMs_(timeoutMs)
{
}

ICredentialStore::Result KeychainCredentialStore::read(const QString& key, QString& secret)
{
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    const QSharedPointer<Outcome> outcome = run(job, timeoutMs_);
    if (!outcome->done)
        return Unavailable;
    if (outcome->error == QKeychain::EntryNotFound)
        return NotFound;
    if (outcome->error != QKeychain::NoError)
        return Unavailable;
    // The caller's text is written only on Found; the other results leave it as it was.
    secret = outcome->text;
    return Found;
}

bool KeychainCredentialStore::write(const QString& key, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(secret);
    const QSharedPointer<Outcome> outcome = run(job, timeoutMs_);
    // False after a timeout does not prove that nothing was stored: the job is not cancelled and
    // may still complete.
    return outcome->done && outcome->error == QKeychain::NoError;
}

bool KeychainCredentialStore::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    const QSharedPointer<Outcome> outcome = run(job, timeoutMs_);
    return outcome->done && (outcome->error == QKeychain::NoError || outcome->error == QKeychain::EntryNotFound);
}

} // namespace core
} // namespace qx
