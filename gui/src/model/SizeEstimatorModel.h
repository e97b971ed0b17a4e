#pragma once
// The size of a backup estimated per sync rule: for each registered rule a
// pair (first the minimum, second the maximum, in bytes), a pair for what
// lies outside the rules ("others") and their total. It reports the total,
// whether its maximum no longer fits in the free space of the install
// folder's drive, and which rule is being estimated.
//
// A registered rule that changes while the model is idle (or that is the
// rule being estimated) becomes the running rule, its estimate starts again
// from (0, 0) and the edition's action controller is asked for an estimate
// (startSizeEstimator with the factory's model). A change of another rule
// while one is estimated is ignored. setFinish ends the run.
//
// setEstimateSize(max, min) files the pair under the running rule (under
// the null rule when none runs, which then counts too), makes the total
// (others plus every estimate, unsigned 64-bit sums that wrap), emits
// signal_estimationChanged(total max, total min), and emits
// signal_estimationExceed when the exceed state differs from the one last
// reported, which is "exceeding" before the first: a first estimate that
// fits is reported, a first that does not fit is not. Exceeding: the total
// maximum in mebibytes (a fraction counts) is above the drive's free space
// (InstallPathSingleton::getFreeSpace, whole mebibytes; none reads as 0).
//
// Rules are keys by identity: two pointers to one rule are one key, two
// equal rules are two. Their hash is (location << 16) | (type << 8).
//
// SyncModelLazyFactory::getSizeEstimatorModel() makes the one instance of
// the program on first use; it is released with the application object.
//
// Threads: the GUI thread only.

#include "model/SyncRule.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>

// Sums of two size pairs, member by member (unsigned 64-bit, wrapping).
// Beside QPair, so that every caller finds them.
QPair<quint64, quint64>& operator+=(QPair<quint64, quint64>& a, const QPair<quint64, quint64>& b);
QPair<quint64, quint64> operator+(const QPair<quint64, quint64>& a, const QPair<quint64, quint64>& b);

namespace qx {
namespace core {
class IActionController;
}

namespace model {

typedef QPair<quint64, quint64> SizePair;

// With the seed, so that QHash finds it before Qt's own template for shared
// pointers, which hashes the address.
uint qHash(const QSharedPointer<SyncRule>& rule, uint seed = 0);

class SizeEstimatorModel : public QObject {
    Q_OBJECT

  public:
    SizeEstimatorModel();
    ~SizeEstimatorModel() override;

    void addSyncRule(QSharedPointer<SyncRule> rule);
    void setEstimateSize(quint64 max, quint64 min);
    void setOthersEstimation(quint64 max, quint64 min);
    void getOthersEstimation(quint64& max, quint64& min) const;
    void setFinish(bool ended);
    // True when no estimate runs.
    bool isInProgress() const { return idle_; }
    QSharedPointer<SyncRule> getActualRunningEstimationSyncRule() const { return runningRule_; }
    // <syncRules> with the element of every rule that has an estimate,
    // indented by 2.
    QString getSyncRules() const;

  public slots:
    void slot_update();

  signals:
    void signal_estimationChanged(quint64 max, quint64 min);
    void signal_estimationCompleted(bool ended_);
    void signal_estimationExceed(bool exceeding);

  private:
    SizePair total_;
    bool idle_ = true;
    bool ended_ = false;
    QMap<SyncRule*, QSharedPointer<SyncRule> > watched_;
    QHash<QSharedPointer<SyncRule>, SizePair> estimates_;
    QSharedPointer<SyncRule> runningRule_;
    SizePair others_;
    // The exceed state last reported; "exceeding" before the first.
    bool lastExceeding_ = true;
    QSharedPointer<core::IActionController> controller_;
};

class SyncModelLazyFactory {
  public:
    static QSharedPointer<SizeEstimatorModel> getSizeEstimatorModel();
    // Releases the instance (the application object's post routine).
    static void release();

  private:
    SyncModelLazyFactory() = delete;

    static QSharedPointer<SizeEstimatorModel> sizeEstimatorModel_;
};

} // namespace model
} // namespace qx
