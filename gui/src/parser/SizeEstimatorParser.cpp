#include "parser/SizeEstimatorParser.h"

#include "model/BackupOptionsModel.h"

namespace qx {
namespace parser {

void SizeEstimatorParser::parse(QSharedPointer<model::BackupOptionsModel> options, const QDomElement& event,
                                core::lastRequestType_t kind)
{
    if (kind != core::REQ_SIZE_ESTIMATE || options.isNull())
        return;
    // toULongLong answers 0 for a text that is not a number.
    options->updateSizeEstimated(event.firstChildElement(QStringLiteral("size")).text().trimmed().toULongLong());
}

} // namespace parser
} // namespace qx
