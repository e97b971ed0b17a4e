/*
 * Holds the values of one log line and turns its level and kind codes into texts and a picture
 * when asked. The codes are stored as given, without a range check, so each switch has its own
 * answer for an unknown one. Since no translated text is kept, a later call follows the
 * translation in force at that time.
 */
#include "model/EventLoggerItemModel.h"

#include "core/AppActionController.h"

namespace qx {
namespace model {

// The date is taken at construction, so a line made late shows when it was made, not when its
// event occurred.
EventLoggerItemModel::EventLoggerItemModel(level_t level, type_t type, const QString& message, const QString& data,
                                           QObject* parent)
    : QObject(parent), level_(level), dateTime_(QDateTime::currentDateTime()), type_(type), message_(message),
      data_(data)
{
}

EventLoggerItemModel::EventLoggerItemModel(QObject* parent) : QObject(parent) {}

EventLoggerItemModel::~EventLoggerItemModel() = default;

QString EventLoggerItemModel::level() const
{
    switch (level_) {
    case ERROR_LEVEL: return core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_LEVEL"));
    case WARNING_LEVEL:
        return core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_WARNING_LEVEL"));
    // Serves INFO_LEVEL and codes outside the enumeration alike: a level of 7 reads as
    // information.
    default: return core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_INFO_LEVEL"));
    }
}

QString EventLoggerItemModel::type() const
{
    switch (type_) {
    case ONLINE_TYPE:
        return core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_ONLINE_TYPE"));
    case LOCAL_TYPE:
        return core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_LOCAL_TYPE"));
    case SYSTEM_TYPE:
        return core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_SYSTEM_TYPE"));
    }
    // Reached only for a code outside the three kinds, since each case above returns.
    return QString();
}

QString EventLoggerItemModel::levelIcon() const
{
    switch (level_) {
    case ERROR_LEVEL: return QStringLiteral(":res/images/icon_error.png");
    case WARNING_LEVEL: return QStringLiteral(":res/images/icon_warning.png");
    // The same fallback as in level(), so text and picture agree for an unknown code.
    default: return QStringLiteral(":res/images/icon_info.png");
    }
}

} // namespace model
} // namespace qx
