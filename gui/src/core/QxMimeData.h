#pragma once
// The drag-and-drop and clipboard payload with which the vault moves its
// own items: Qt's mime data plus a list of engine full ids under the type
// IDS_MIME_TYPE ("text/id-list"). The vault puts the items' file URLs and
// their ids in the same payload; a drop or paste that carries ids is a move
// inside the vault, one without them brings files in.
//
// The ids travel as a UTF-8 JSON array of strings, so every letter and any
// id (one holding "__", or empty) comes back as it went. hasIds() is true
// once setIds was called, even with an empty list; ids() of a payload
// without ids, or whose id data is not such an array, is empty.
//
// Threads: the GUI thread, as any QMimeData.

#include <QMimeData>
#include <QString>
#include <QStringList>

namespace qx {
namespace core {

class QxMimeData : public QMimeData {
    Q_OBJECT

  public:
    static const QString IDS_MIME_TYPE;

    QxMimeData() = default;

    // Replaces any earlier id list.
    void setIds(const QStringList& ids);
    bool hasIds() const;
    QStringList ids() const;
    // The ids of any mime data (a payload read back from the clipboard is
    // a plain QMimeData).
    static QStringList idsOf(const QMimeData& data);
};

} // namespace core
} // namespace qx
