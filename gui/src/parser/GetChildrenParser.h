#pragma once
// Turns the engine's item documents into tree items:
// - items answers (qxBackup_ReadItems, qxBackup_RenameItem): parseFS,
//   parseFSItem;
// - one "read_item_info" event of an asynchronous read: parseReadChildren;
// - the inclusion answer of qxBackup_GetUriInclusionState:
//   parseUriInclusionStateFS;
// - the targets answer of qxBackup_IncludeTargetUri / ExcludeTargetUri:
//   parseIncludeExcludeTargetUriFS;
// - a mail program's child list: parseFile (offered; nothing calls it).
//
// Two mode flags steer how item elements are read:
//
//   list mode  with files | files   check box  included flag   placeholder under          versions
//   off        off        | skipped yes        from isIncluded hasChildren "true"         added
//   on         off        | read    no         false           none                       added
//   off        on         | read    yes        from isIncluded hasChildren "true", folders not added
//   on         on         | read    no         false           every folder               not added
//
// A placeholder (id "FOO") is only added under an item without rows; its
// name is "FOO", or in parseReadChildren the translated please-wait text.
// "leaf" "true" is a file; "isIncluded" "0" is excluded, anything else (or
// nothing) included; "lastModification" ("yyyyMMddTHHmmss") is written for
// the current interface language, "" when missing. Every item read gets the
// type code 512.
//
// Nothing is reported: a text that does not parse, or lacks the expected
// element (an engine error document among them), adds and changes nothing.
//
// No state; the GUI thread (items are GUI objects). Nothing here calls the
// backup action controller, so callers may hold its engine mutex.

#include "model/TreeItem.h"

#include <QDomElement>
#include <QDomNode>
#include <QList>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {
class BackupOptionsModel;
}

namespace parser {

class GetChildrenParser {
  public:
    // One new item per item element read from the event's "items", in
    // document order; the caller owns them.
    static QList<model::TreeItem*> parseReadChildren(const QDomElement& event, bool listMode, bool withFiles);
    // Appends one row to `parent` per item element read, in document order.
    // Each row's text is the item's name.
    static void parseFS(model::TreeItem* parent, QString xml, bool listMode, bool withFiles);
    // Fills `item` from one item element (with its placeholder and version
    // rows); a skipped file changes nothing.
    static void parseFSItem(const QDomNode& node, model::TreeItem* item, bool listMode, bool withFiles);
    // Applies the inclusion answer to `item`, or in children mode its i-th
    // uri to the row firstRow + i of `item` (rows that do not exist are
    // skipped).
    static void parseUriInclusionStateFS(model::TreeItem* item, QString xml, bool childrenMode, int firstRow);
    // Applies the answer's i-th uri to items[i] (items beyond the answer
    // keep their state).
    static void parseUriInclusionStateFS(const QList<model::TreeItem*>& items, QString xml);
    // Replaces the options' current targets with the answer's "targets";
    // an answer without one (an engine error) changes nothing.
    static void parseIncludeExcludeTargetUriFS(QSharedPointer<model::BackupOptionsModel> options, QString xml);
    // Adds the folders ("ITEM_FOLDER") of a child list that are children of
    // `item`; the last parent id seen becomes `item`'s id.
    static void parseFile(model::TreeItem* item, QString xml);

  private:
    GetChildrenParser() = delete;
};

// The item type code of an item kind word: the first of "ITEM_BOOKMARK",
// "ITEM_CALENDAR", "ITEM_CONTACT", "ITEM_FILE", "ITEM_FOLDER", "ITEM_MAIL",
// "ITEM_NOTES", "ITEM_POST", "ITEM_TASK" that occurs in it (letter case
// counting), 0 for none.
unsigned long mapItemType(QString word);

} // namespace parser
} // namespace qx
