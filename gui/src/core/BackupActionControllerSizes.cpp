// Size estimates and the capacity of the backup device.
#include "core/BackupActionController.h"

#include "core/EngineText.h"
#include "model/BackupOptionsModel.h"
#include "parser/DeviceCapacityParser.h"
#include "parser/SizeEstimatorParser.h"

#include <QDomDocument>

#include <qxBackup.h>

namespace qx {
namespace core {

// The size estimator model asks through this form; the estimate is started
// from the options being edited (the overload below).
void BackupActionController::startSizeEstimator(QSharedPointer<model::SizeEstimatorModel> /*model*/) {}

void BackupActionController::startSizeEstimator(QSharedPointer<model::BackupOptionsModel> options, bool online)
{
    // From now on the estimate's events go to these options only.
    sizeEstimateOptions = options;
    if (options.isNull())
        return;
    // Made with its data: serializeSyncRules shares the document it is
    // given, and a null one would make a copy of its own.
    QDomDocument document{QString()};
    document.appendChild(options->serializeSyncRules(document));
    // Not read: a refusal stays pending for the poller, and shows as the
    // absence of estimate events.
    qxBackup_StartSizeEstimator(toEngine(document.toString(2)).c_str(), online);
}

void BackupActionController::stopSizeEstimator()
{
    qxBackup_StopSizeEstimator();
}

void BackupActionController::processSizeEstimator(const QDomElement& event, lastRequestType_t kind)
{
    parser::SizeEstimatorParser::parse(sizeEstimateOptions, event, kind);
}

void BackupActionController::getDeviceCapacity(model::BackupOptionsModel* options, const QString& path)
{
    const QString answer = fromEngine(qxBackup_GetDeviceCapacity(toEngine(path).c_str()));
    // An error stays pending: the poller reports it.
    if (RequestResult::fromXml(answer).isError())
        return;
    parser::DeviceCapacityParser::parse(options, answer);
}

} // namespace core
} // namespace qx
