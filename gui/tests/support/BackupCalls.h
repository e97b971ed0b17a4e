#pragma once
// What the backup controller asked of the fake engine's backup channel.

#include "fakeengine/FakeEngine.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace qx {
namespace test {

// One call as "name(arg,arg)".
inline QString callText(const qx::fake::Call& call)
{
    QStringList args;
    for (const std::wstring& arg : call.args)
        args << QString::fromStdWString(arg);
    return QString::fromStdString(call.name) + "(" + args.join(',') + ")";
}

// "name(arg,arg)" of each call so far of the functions named, oldest first.
inline QStringList callsOf(const QStringList& names)
{
    QStringList lines;
    for (const qx::fake::Call& call : qx::fake::calls())
        if (names.contains(QString::fromStdString(call.name)))
            lines << callText(call);
    return lines;
}

// "name(arg,arg)" of each backup-channel call so far, oldest first; the
// poller's fetches, the capability checks and the functions named in
// leftOut are not listed.
inline QStringList backupCalls(std::initializer_list<const char*> leftOut = {})
{
    QStringList lines;
    for (const qx::fake::Call& call : qx::fake::calls()) {
        const QString name = QString::fromStdString(call.name);
        bool listed = name.startsWith("qxBackup_") && name != "qxBackup_GetEvents" &&
                      name != "qxBackup_EngineCapabilities";
        for (const char* function : leftOut)
            listed = listed && name != function;
        if (listed)
            lines << callText(call);
    }
    return lines;
}

// The error the backup channel holds for the poller; empty when none.
inline QString pendingBackupError()
{
    return QString::fromStdWString(qx::fake::errorText(qx::fake::Channel::Backup));
}

} // namespace test
} // namespace qx
