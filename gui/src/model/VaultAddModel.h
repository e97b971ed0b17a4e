#pragma once
// How one add into the vault ended, worked out from that add's own events
// and nothing else. An add is a drop that the bridge's secureDropItems took;
// the vault controller sends one at a time and opens the model for it
// (begin, with the dropped addresses), hands it every event the poller
// handed out (slot_event, connected to the bridge's signal_eventHandled) and
// every poll that brought none (slot_nothingPolled, from
// signal_nothingPolled), tells it of the user's Stop (stopRequested), and
// hears the end once: signal_addEnded(status, code, detail), after which
// the model is closed. While it is closed every event is ignored, so an end
// that comes when no add is open ends nothing.
//
// The engine's events of an add: "sync_begin"; per item "sync_item" with
// its "id", "status" and "uri"; "sync_end" with COMPLETE or INTERRUPTED,
// and right after an interrupted end the "exception" that cut the add
// short, if any (its "code" and text). An item has failed when its last
// status is ERROR, ERROR_DISK_FULL or INTERRUPTED, or it never reached
// BACKEDUP; a dropped item the add never named at all (the run ended before
// it) has failed too. The items not added are the dropped ones, in the
// add's order: each that did not end BACKEDUP or was never reached, by its
// name; a dropped folder of which something was stored but not all, as
// "QT_QJ_ADD_PARTLY_ADDED" ("<folder> (partly added)").
//
// The end (the code is one of the vault controller's table):
//   COMPLETE, no item failed         kSucceeded, at once
//   COMPLETE, items failed           kNoSpace or kFailed (below), at once
//   INTERRUPTED after stopRequested  kStopped, at once
//   INTERRUPTED otherwise            waits for its cause: the "exception"
//                                    event, or the next event that is not
//                                    one, or the first poll after the end
//                                    that brought no event, whichever comes
//                                    first; then kNoSpace or kFailed, or
//                                    kStopped when no item was named and no
//                                    exception came (the engine withdrew
//                                    the add before it ran)
// kNoSpace (769): an item ended ERROR_DISK_FULL, or the exception's code is
// 28. kFailed (770): any other failure; its cause is known for the codes 30
// (the drive or the vault's folder on it is read-only) and for an exception
// that names the catalogue (the engine's catalogue errors do: it could not
// be written), else unknown. The detail, the message's second line, names
// the known cause and the items not added: their number and the first
// three names ("QT_QJ_ADD_FAILED_READ_ONLY", "QT_QJ_ADD_FAILED_CATALOGUE",
// "QT_QJ_ADD_NOT_ADDED"); kNoSpace's names the items not added only; it is
// empty for the other codes. lastEnd() keeps the end as values.
//
// Threads: the GUI thread only.

#include "core/RequestResult.h"

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

namespace qx {
namespace model {

class VaultAddModel : public QObject {
    Q_OBJECT

  public:
    enum Code : int { kSucceeded = 0, kStopped = 4, kNoSpace = 769, kFailed = 770 };
    enum Cause { UnknownCause, ReadOnlyCause, CatalogueCause };
    // How the last add ended.
    struct End {
        QString status; // of its "sync_end"
        int code = kSucceeded;
        Cause cause = UnknownCause; // kFailed only
        QStringList notAdded; // the names of the items not added, in the add's order
    };

    VaultAddModel();
    ~VaultAddModel() override;

    // An add of those addresses was sent: its events follow. An add still
    // open is forgotten without an end.
    void begin(const QList<QUrl>& dropped);
    // The engine refused the add at once: closed, no end.
    void abandon();
    // The user asked the open add to stop.
    void stopRequested();
    bool isOpen() const { return open_; }
    const End& lastEnd() const { return lastEnd_; }

    // The message's second line for an end (translated texts).
    static QString detailOf(const End& end);
    // The line that counts items and names the first three (then "..."):
    // the translation of `key` with %1 the count and %2 the names.
    static QString namesLine(const QString& key, const QStringList& names);

  public slots:
    void slot_event(const QDomElement& event, qx::core::lastRequestType_t kind);
    void slot_nothingPolled();

  signals:
    void signal_addEnded(QString status, int code, QString detail);

  private:
    struct Item {
        QString uri;
        QString status;
    };

    void finish(bool exceptionSeen, int exceptionCode, const QString& exceptionText);

    bool open_ = false;
    bool stop_ = false;
    // "sync_end" came; its cause is awaited.
    bool waiting_ = false;
    QString endStatus_;
    QStringList dropped_; // local paths, without a final "/"
    QVector<Item> items_;
    QHash<QString, int> itemIndex_; // by id (else uri)
    End lastEnd_;
};

} // namespace model
} // namespace qx
