#pragma once
// Backups and restores started from the program over the real libqxBackup,
// for the tests that follow whole runs: EngineRun sets up and starts the
// engine through the controller on a data folder, opens a profile whose
// file rule backs up one folder, and records what the runs report (the
// dispatch's events with their kinds, the requests' results, the progress
// model's ends, count and progress, the full-disk announcements). Waits are
// bounded; a failure is a text.

#include "engine/EngineTestSupport.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncStartModel.h"

#include <QDomElement>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTest>

#include <qxBackup.h>

namespace qx {
namespace test {

const int kRunWaitMs = 60000;

// What the dispatch handled, for the checks: every event with its kind.
inline QList<QPair<int, QDomElement> >& dispatchedEvents()
{
    static QList<QPair<int, QDomElement> > events;
    return events;
}

inline void recordDispatchedEvent(const QDomElement& event, core::lastRequestType_t kind)
{
    dispatchedEvents() << qMakePair(int(kind), event.cloneNode(true).toElement());
}

// "name|error code" of every line of the item log, newest first.
inline QStringList logLines()
{
    QStringList lines;
    const auto log = model::ModelLazyFactory::getSyncLogModel();
    for (int row = 0; row < log->rowCount(); ++row)
        lines << QString("%1|%2").arg(log->getAt(row)->getDiplayName()).arg(log->getAt(row)->getErrorCode());
    return lines;
}

class EngineRun {
  public:
    EngineRun()
    {
        using model::ModelLazyFactory;
        using model::SyncStartModel;
        core::ActionControllerLazyFactory::reset();
        core::InstallPathSingleton::resetForTesting();
        ModelLazyFactory::release();
        edition::makeTest();
        dispatchedEvents().clear();
        core::BackupActionController::watchDispatchForTesting(&recordDispatchedEvent);
        model = ModelLazyFactory::getSyncStartModel();
        QObject::connect(model.data(), &SyncStartModel::signal_syncEnded, &context_,
                         [this](QString status, int errors, QString count) {
                             ended << QString("%1|%2|%3").arg(status).arg(errors).arg(count);
                         });
        QObject::connect(model.data(), &SyncStartModel::signal_syncMaxItemSetted, &context_,
                         [this](int count) { maximum = count; });
        QObject::connect(model.data(), &SyncStartModel::signal_syncProgressed, &context_,
                         [this](int total) { progress = total; });
        QObject::connect(ModelLazyFactory::getSyncLogModel().data(), &model::SyncLogModel::signal_diskFull,
                         &context_, [this] { ++diskFull; });
    }

    ~EngineRun()
    {
        if (!controller.isNull()) {
            controller->stopEngine();
            controller->tearDownEngine();
        }
        core::BackupActionController::watchDispatchForTesting(nullptr);
        qxBackup_ClearLastError();
        core::ActionControllerLazyFactory::reset();
        core::InstallPathSingleton::resetForTesting();
        model::ModelLazyFactory::release();
    }

    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    // "" or what went wrong.
    QString start(const QString& dataPath, const QString& source)
    {
        using core::BackupActionController;
        core::InstallPathSingleton::setInstallPath(dataPath, false);
        controller = BackupActionController::getInstance();
        if (controller.isNull())
            return "no controller";
        QObject::connect(controller.data(), &BackupActionController::signal_requestProcessed, &context_,
                         [this](core::lastRequestType_t kind, core::RequestResult result) {
                             requests << QString("%1|%2|%3")
                                             .arg(int(kind))
                                             .arg(result.isError() ? "error" : "ok", result.getCode());
                         });
        controller->setupEngine("1");
        controller->startEngine();
        if (!waitForKind(core::REQ_ENGINE_STARTED))
            return "no engine_started";
        if (text(qxBackup_CreateProfile(L"run", L"", nullptr)) != "SUCCESS")
            return "the profile was not made";
        qxBackup_SetCurrentProfile(L"run", L"");
        if (!waitForKind(core::REQ_PROFILE_LOADED))
            return "the profile was not loaded";
        if (!backUpOnly(source))
            return "the sources were not set";
        return QString();
    }

    bool waitForKind(int kind, int times = 1)
    {
        return QTest::qWaitFor([&] { return kindCount(kind) >= times; }, kRunWaitMs);
    }

    int kindCount(int kind) const
    {
        int n = 0;
        for (const auto& event : dispatchedEvents())
            n += event.first == kind ? 1 : 0;
        return n;
    }

    // The "status" texts of the events of a kind, in order.
    QStringList statuses(int kind) const
    {
        QStringList result;
        for (const auto& event : dispatchedEvents())
            if (event.first == kind)
                result << event.second.firstChildElement("status").text();
        return result;
    }

    // The host id the backup reported for a path.
    QString hostIdOf(const QString& path) const
    {
        for (const auto& event : dispatchedEvents())
            if (event.first == core::REQ_SYNC_ITEM && event.second.firstChildElement("uri").text() == path)
                return event.second.firstChildElement("id").text();
        return QString();
    }

    // "" or what went wrong: a backup started here, to its end.
    QString backUp()
    {
        const int before = ended.size();
        controller->startSync(model);
        if (!QTest::qWaitFor([&] { return ended.size() > before; }, kRunWaitMs))
            return "no end of the backup";
        return QString();
    }

    // "" or what went wrong: a restore of the backup of a folder, to its
    // report (kind 53).
    QString restore(const QString& folder, const QString& destination)
    {
        const QString id = hostIdOf(folder);
        if (!id.startsWith("HPFS:"))
            return "no id for " + folder;
        const int before = requests.size();
        if (!controller->startRestore("SPFS:" + id.mid(5), destination))
            return "the restore was refused";
        if (!QTest::qWaitFor([&] { return !requestsOf(53).isEmpty() && requests.size() > before; }, kRunWaitMs))
            return "no end of the restore";
        return QString();
    }

    QStringList requestsOf(int kind) const
    {
        QStringList result;
        for (const QString& request : requests)
            if (request.startsWith(QString::number(kind) + "|"))
                result << request.mid(request.indexOf('|') + 1);
        return result;
    }

    QSharedPointer<core::BackupActionController> controller;
    QSharedPointer<model::SyncStartModel> model;
    QStringList ended;
    QStringList requests;
    int maximum = -1;
    int progress = -1;
    int diskFull = 0;

  private:
    static QString text(const wchar_t* answer) { return answer ? QString::fromWCharArray(answer) : QString(); }

    QObject context_;
};

} // namespace test
} // namespace qx
