#pragma once
// Scripts the fake engine's vaults (qxBackup_ListProfiles and
// qxBackup_ReadProfile) with one encrypted profile per entry
// "name|language|hint", listed in this order; a name not listed does not
// read.
//
// Threads: the GUI thread only.

#include "FakeEngine.h"

#include <QString>
#include <QStringList>

namespace qx {
namespace test {

inline void scriptVaults(const QStringList& vaults)
{
    QString names;
    for (const QString& vault : vaults)
        names += "<name>" + vault.section('|', 0, 0) + "</name>";
    qx::fake::setAnswer("qxBackup_ListProfiles",
                        qx::fake::Answer(("<profiles>" + names + "</profiles>").toStdWString()));
    qx::fake::setAnswer("qxBackup_ReadProfile", [vaults](const qx::fake::Call& call) {
        const QString name = QString::fromStdWString(call.args.at(0));
        for (const QString& vault : vaults) {
            if (vault.section('|', 0, 0) != name)
                continue;
            return qx::fake::Answer(QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<profile version=\"2\">"
                                            "<profileinfo uid=\"uid-%1\"><login name=\"%1\" hostPlatform=\"mac\" />"
                                            "<encryption doCrypt=\"true\" recovery=\"%3\" /></profileinfo>"
                                            "<options><gui language=\"%2\" /><syncRules /></options></profile>")
                                        .arg(name, vault.section('|', 1, 1), vault.section('|', 2, 2))
                                        .toStdWString());
        }
        return qx::fake::Answer::error(L"1", L"FATAL", L"Profile doesn't exist");
    });
}

} // namespace test
} // namespace qx
