/*
 * Sums size estimates per rule and restarts them as rules change. A change signal from a
 * registered rule reaches slot_update, which marks that rule as running and starts the controller;
 * setEstimateSize files results under the running rule, so they have to arrive before setFinish
 * clears it. A value from setOthersEstimation enters the total only at the next setEstimateSize.
 */
#include "model/SizeEstimatorModel.h"

#include "core/ActionControllerLazyFactory.h"
#include "core/IActionController.h"
#include "core/InstallPathSingleton.h"

#include <QCoreApplication>
#include <QDomDocument>

QPair<quint64, quint64>& operator+=(QPair<quint64, quint64>& a, const QPair<quint64, quint64>& b)
{
    a.first += b.first;
    a.second += b.second;
    return a;
}

QPair<quint64, quint64> operator+(const QPair<quint64, quint64>& a, const QPair<quint64, quint64>& b)
{
    QPair<quint64, quint64> sum = a;
    sum += b;
    return sum;
}

namespace qx {
namespace model {

// Location 2 with type 1 gives 131072 | 256 = 131328. Rules that share a hash stay separate keys,
// since QHash also compares the pointers.
uint qHash(const QSharedPointer<SyncRule>& rule, uint /*seed*/)
{
    if (rule.isNull())
        return 0;
    return (uint(rule->getLocation()) << 16) | (uint(rule->getType()) << 8);
}

SizeEstimatorModel::SizeEstimatorModel() : total_(0, 0), others_(0, 0) {}

SizeEstimatorModel::~SizeEstimatorModel() = default;

void SizeEstimatorModel::addSyncRule(QSharedPointer<SyncRule> rule)
{
    if (rule.isNull())
        return;
    estimates_.insert(rule, SizePair(0, 0));
    // Once per rule, however often it is added.
    connect(rule.data(), &SyncRule::signal_changed, this, &SizeEstimatorModel::slot_update, Qt::UniqueConnection);
    // Lets slot_update turn the raw sender() pointer back into the shared pointer that keys
    // estimates_.
    watched_.insert(rule.data(), rule);
}

void SizeEstimatorModel::setEstimateSize(quint64 max, quint64 min)
{
    // The arguments come maximum first, but the pair stores the minimum first.
    estimates_.insert(runningRule_, SizePair(min, max));
    total_ = others_;
    for (auto it = estimates_.cbegin(); it != estimates_.cend(); ++it)
        total_ += it.value();
    emit signal_estimationChanged(total_.second, total_.first);

    const quint64 freeSpace = core::InstallPathSingleton::getFreeSpace().toULongLong();
    // Dividing as double keeps the fraction: 1572864 bytes are 1.5, which exceeds 1 free mebibyte,
    // where integer division would give 1 and miss it.
    const bool exceeding = double(total_.second) / 1048576.0 > double(freeSpace);
    if (exceeding != lastExceeding_) {
        lastExceeding_ = exceeding;
        emit signal_estimationExceed(exceeding);
    }
}

void SizeEstimatorModel::setOthersEstimation(quint64 max, quint64 min)
{
    others_ = SizePair(min, max);
}

void SizeEstimatorModel::getOthersEstimation(quint64& max, quint64& min) const
{
    max = others_.second;
    min = others_.first;
}

void SizeEstimatorModel::setFinish(bool ended)
{
    ended_ = ended;
    idle_ = true;
    // Cleared before the signal, so that a receiver already finds the model idle with no running
    // rule.
    runningRule_.clear();
    emit signal_estimationCompleted(ended);
}

QString SizeEstimatorModel::getSyncRules() const
{
    QDomDocument document;
    QDomElement rules = document.createElement(QStringLiteral("syncRules"));
    document.appendChild(rules);
    for (auto it = estimates_.cbegin(); it != estimates_.cend(); ++it) {
        // The null key can hold an estimate but has no XML to write. Each rule's element belongs
        // to its own document, so a deep copy is imported into this one.
        if (!it.key().isNull())
            rules.appendChild(document.importNode(it.key()->toXML().documentElement(), true));
    }
    return document.toString(2);
}

void SizeEstimatorModel::slot_update()
{
    const QSharedPointer<SyncRule> rule = watched_.value(qobject_cast<SyncRule*>(sender()));
    if (!idle_ && rule != runningRule_)
        return;
    idle_ = false;
    ended_ = false;
    runningRule_ = rule;
    estimates_.insert(rule, SizePair(0, 0));
    if (controller_.isNull())
        controller_ = core::ActionControllerLazyFactory::getActionController(0);
    if (!controller_.isNull())
        controller_->startSizeEstimator(SyncModelLazyFactory::getSizeEstimatorModel());
}

QSharedPointer<SizeEstimatorModel> SyncModelLazyFactory::sizeEstimatorModel_;

QSharedPointer<SizeEstimatorModel> SyncModelLazyFactory::getSizeEstimatorModel()
{
    if (sizeEstimatorModel_.isNull()) {
        // The static initialiser runs once, so a call that finds the pointer empty again after
        // release() does not register the routine twice.
        static const bool registered = [] {
            qAddPostRoutine(&SyncModelLazyFactory::release);
            return true;
        }();
        Q_UNUSED(registered);
        sizeEstimatorModel_ = QSharedPointer<SizeEstimatorModel>(new SizeEstimatorModel);
    }
    return sizeEstimatorModel_;
}

void SyncModelLazyFactory::release()
{
    sizeEstimatorModel_.clear();
}

} // namespace model
} // namespace qx
