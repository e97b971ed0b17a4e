#pragma once
// The verdicts (a bool signal's first argument) a spy caught, oldest first.

#include <QList>
#include <QSignalSpy>
#include <QVariant>

inline QList<bool> verdicts(const QSignalSpy& spy)
{
    QList<bool> out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toBool();
    return out;
}
