#pragma once
// Reads the engine's measures of space.
//
// parse(options, answer): the answer of qxBackup_GetDeviceCapacity,
// <engine><device capacity free/></engine> in whole mebibytes. Only when the
// text holds "engine" and the document's element "engine" starts with an
// element (a text node before it reads nothing) are the attributes
// "capacity" and "free" read as decimal unsigned 64-bit numbers (0 when
// missing or not a number) and set on the model, capacity first. Anything
// else leaves the model unchanged.
//
// parseAccountSpace(event, space, kind): for kind 48 ("online_space") only,
// and a non-null event: first := the text of "usedonlinespace", second :=
// that of "totalonlinespace", each a decimal signed 64-bit number (0 when
// missing or not a number). Otherwise the pair is left as it was.
//
// Threads: any; nothing is shared (the model is the caller's thread's).

#include "core/RequestResult.h"

#include <QDomElement>
#include <QPair>
#include <QString>

namespace qx {
namespace model {
class BackupOptionsModel;
}

namespace parser {

class DeviceCapacityParser {
  public:
    virtual ~DeviceCapacityParser() = default;

    static void parse(model::BackupOptionsModel* options, const QString& answer);
    static void parseAccountSpace(const QDomElement& event, QPair<qint64, qint64>& space,
                                  core::lastRequestType_t kind);
};

} // namespace parser
} // namespace qx
