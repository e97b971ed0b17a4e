#pragma once
// Engine event streams recorded from the real engine and replayed through
// the program's poller over the fake engine.
//
// A fixture (gui/tests/fixtures/<name>) holds the answers of qxBackup_GetEvents
// in the order the engine gave them, one "events" document per poller tick,
// as written, with the recording's folders renamed (/home/user, ...).
//
//   const QStringList ticks = qx::test::fixtureTicks("events/backup.xml");
//   qx::test::replay(*controller, ticks);   // one poller tick per answer
//
// replay() leaves the fake answering an empty events document.

#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qx {
namespace test {

// The answers of the fixture, oldest first (empty when it cannot be read).
inline QStringList fixtureTicks(const QString& name)
{
    QFile file(QStringLiteral(QX_GUI_FIXTURES) + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList ticks;
    for (const QString& part : QString::fromUtf8(file.readAll()).split(QRegularExpression("(?=<\\?xml)")))
        if (!part.trimmed().isEmpty())
            ticks << part;
    return ticks;
}

// Each answer through one tick of the controller's poller.
inline void replay(core::BackupActionController& controller, const QStringList& ticks)
{
    for (const QString& tick : ticks) {
        fake::setAnswer("qxBackup_GetEvents", fake::Answer(tick.toStdWString()));
        controller.slot_pollerTimer();
    }
    fake::setAnswer("qxBackup_GetEvents", fake::Answer(L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events />\n"));
}

} // namespace test
} // namespace qx
