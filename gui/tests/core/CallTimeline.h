#pragma once
// What a test saw happen, in order: the engine calls the fake recorded
// (event and drive polls left out), as "call name(arg,...)", between the
// lines the test adds itself, typically from signal receivers connected with
// context() as their context.

#include "fakeengine/FakeEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace qx {
namespace test {

class CallTimeline {
  public:
    // From now on.
    CallTimeline() : seen_(qx::fake::calls().size()) {}

    void add(const QString& line)
    {
        takeCalls();
        lines_ << line;
    }

    QStringList lines()
    {
        takeCalls();
        return lines_;
    }

  protected:
    QObject* context() { return &context_; }

  private:
    void takeCalls()
    {
        const std::vector<qx::fake::Call> calls = qx::fake::calls();
        for (; seen_ < calls.size(); ++seen_) {
            const qx::fake::Call& call = calls[seen_];
            const QString name = QString::fromStdString(call.name);
            if (!name.startsWith("qxBackup") || name == "qxBackup_GetEvents" || name == "qxBackup_GetLocalDrives")
                continue;
            QStringList args;
            for (const std::wstring& arg : call.args)
                args << QString::fromStdWString(arg);
            lines_ << "call " + name + "(" + args.join(',') + ")";
        }
    }

    QObject context_;
    std::size_t seen_;
    QStringList lines_;
};

} // namespace test
} // namespace qx
