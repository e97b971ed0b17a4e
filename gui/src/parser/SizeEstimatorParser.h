#pragma once
// Reads the engine's "size_estimate" event into the backup options model
// whose estimate was asked for: the text of the event's first child "size",
// a decimal unsigned 64-bit number of bytes (0 when missing or not a
// number), goes to BackupOptionsModel::updateSizeEstimated, which emits
// signal_sizeEstimatedUpdated. Any other kind, or no model, changes nothing.
//
// Threads: the GUI thread (the model is the GUI thread's).

#include "core/RequestResult.h"

#include <QDomElement>
#include <QSharedPointer>

namespace qx {
namespace model {
class BackupOptionsModel;
}

namespace parser {

class SizeEstimatorParser {
  public:
    virtual ~SizeEstimatorParser() = default;

    static void parse(QSharedPointer<model::BackupOptionsModel> options, const QDomElement& event,
                      core::lastRequestType_t kind);
};

} // namespace parser
} // namespace qx
