// Size estimates and the capacity of the backup device.
#include "core/BackupActionController.h"

namespace qx {
namespace core {

// The size estimator model asks through this form; the estimate is started
// from the options being edited (the overload below).
void BackupActionController::startSizeEstimator(QSharedPointer<model::SizeEstimatorModel> /*model*/) {}

void BackupActionController::startSizeEstimator(QSharedPointer<model::BackupOptionsModel> /*options*/,
                                                bool /*online*/)
{
}

void BackupActionController::stopSizeEstimator() {}

void BackupActionController::processSizeEstimator(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::getDeviceCapacity(model::BackupOptionsModel* /*options*/, const QString& /*path*/) {}

} // namespace core
} // namespace qx
