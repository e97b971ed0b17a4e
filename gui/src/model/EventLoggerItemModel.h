#pragma once
// One line of an event log (EventLoggerModel): a level, the local date and
// time it was made, a kind (local backup, online backup, system), a message
// already translated and a data text (as a rule the item's path or URI).
// EventParser makes the lines; a line never changes once it is in a log.
//
// level() and type() answer the translated texts of the level and kind keys
// (AppActionController::translate), asked each time: a level outside the
// enumeration reads as INFO_LEVEL, a kind outside it as the empty text.
// levelIcon() is the level's picture in the program's resources.
//
// An item line (isItemLine) tells of one item that went well: a backed-up,
// updated or moved item of a local backup, an online backup's progress. A
// log keeps only the newest of them (EventLoggerModel); the parser marks
// them, every other line (begins, ends, errors, the device, the system) is
// not one.
//
// Threads: the GUI thread only.

#include <QDateTime>
#include <QObject>
#include <QString>

namespace qx {
namespace model {

class EventLoggerItemModel : public QObject {
    Q_OBJECT

  public:
    // Fixed underlying types: the codes come from the engine, which may send others.
    enum level_t : int { ERROR_LEVEL = 0, WARNING_LEVEL = 1, INFO_LEVEL = 2 };
    enum type_t : int { ONLINE_TYPE = 0, LOCAL_TYPE = 1, SYSTEM_TYPE = 2 };

    // Dated now (local time).
    EventLoggerItemModel(level_t level, type_t type, const QString& message, const QString& data,
                         QObject* parent = nullptr);
    // A null date, empty texts, INFO_LEVEL and LOCAL_TYPE until set.
    explicit EventLoggerItemModel(QObject* parent = nullptr);
    ~EventLoggerItemModel() override;

    void setLevel(level_t level) { level_ = level; }
    void setType(type_t type) { type_ = type; }
    void setDateTime(const QDateTime& dateTime) { dateTime_ = dateTime; }
    void setMessage(const QString& message) { message_ = message; }
    void setData(const QString& data) { data_ = data; }
    void setItemLine(bool itemLine) { itemLine_ = itemLine; }

    const QDateTime& dateTime() const { return dateTime_; }
    const QString& message() const { return message_; }
    const QString& data() const { return data_; }
    type_t getType() const { return type_; }
    level_t getLevel() const { return level_; }
    bool isItemLine() const { return itemLine_; }

    QString level() const;
    QString type() const;
    QString levelIcon() const;

  private:
    level_t level_ = INFO_LEVEL;
    QDateTime dateTime_;
    type_t type_ = LOCAL_TYPE;
    QString message_;
    QString data_;
    bool itemLine_ = false;
};

} // namespace model
} // namespace qx
