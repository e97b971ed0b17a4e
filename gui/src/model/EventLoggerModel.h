#pragma once
// An event log: the lines EventParser made of the engine's events, newest
// first (QxAbstractTableModel: at most 5,000,000 lines, the oldest dropped
// first). The process has two, made on first use by ModelLazyFactory: the
// local log (local backups, restores, the device, system messages) and the
// online log; the backup controller's dispatch adds each line to one of them
// by its kind.
//
// Five columns: 0 the level text, 1 the message, 2 the data, 3 the date and
// time written for the interface language (LanguageUtils::
// convertDateInLanguage), 4 the kind text. Display texts, and alignment left
// and top (33) in every column; any other role, index or section is empty,
// as are the headers but the horizontal display ones (translated keys).
//
// writeTofile(path) exports every line, newest first, one text line each:
// level, date, kind, message and data, each followed by a tab, then a line
// feed, in UTF-8. A tab, line feed, carriage return or backslash inside a
// field is written \t, \n, \r or \\, so a name cannot forge a field or a
// line. The file is replaced as a whole (written beside it, then renamed
// over it): it answers false and leaves an existing file as it was when the
// file cannot be written.
//
// Threads: the GUI thread only; nothing is locked.

#include "model/EventLoggerItemModel.h"
#include "model/QxAbstractTableModel.h"

#include <QString>

namespace qx {
namespace model {

class EventLoggerModel : public QxAbstractTableModel<EventLoggerItemModel> {
    Q_OBJECT

  public:
    explicit EventLoggerModel(QObject* parent = nullptr);
    ~EventLoggerModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    bool writeTofile(const QString& path) const;
};

} // namespace model
} // namespace qx
