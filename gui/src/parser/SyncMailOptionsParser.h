#pragma once
// Reads a mail controller's answers (small XML texts, most wrapped in an
// "as_xml" element) into the mail options model and into lists of mail
// folders. No edition of this program has a mail controller, so nothing of
// the program calls it yet.
//
// The readers that fill the model do so inside one batch of the model
// (beginUpdate ... endUpdate: one signal_modelUpdated(SMOM_ALL) at the
// end). Nothing is reported: a text that is not well-formed XML is read up
// to its first fault and what was read before it applies.
//
// - parseOWAConfiguration: the first "exchange" element's "email", "url",
//   "login", "passwd" and "port" (decimal; 0 when missing or not a number)
//   go to setOWAConfig; without one the OWA settings stay.
// - parseFolders: every "child" element whose "itemtype" is "ITEM_FOLDER"
//   is appended ("id", "idParent", "name", "childType"); the list is not
//   emptied first.
// - parseGetSource: the text inside the "as_xml" wrapper, trimmed, chooses
//   "outlook_express", "outlook", "windows_mail" or "exchange"; any other
//   text chooses none (the empty source).
// - parseGetAvailableSources: the empty source first, then every element
//   (not "as_xml") whose text is "true", in order.
// - parseGetSelectedItems: the children "mail", "calendar", "contact",
//   "task", "note", "post" of the document's "as_xml" element whose text is
//   "true" are chosen, the others not (all of them without "as_xml").
// - parseGetSupportedItems: the bits of the elements (not "as_xml") whose
//   text is "true": mail 2, contact 4, calendar 64, task 128, note 32,
//   post 16384; other names add nothing.
//
// Threads: the model's thread; the class keeps no state.

#include "model/SyncMailOptionsModel.h"

#include <QList>
#include <QString>

namespace qx {
namespace parser {

class SyncMailOptionsParser {
  public:
    virtual ~SyncMailOptionsParser() = default;

    static void parseOWAConfiguration(model::SyncMailOptionsModel* model, const QString& text);
    static void parseFolders(QList<model::MailerFolderItem>& folders, const QString& text);
    static void parseGetSource(model::SyncMailOptionsModel* model, QString text);
    static void parseGetAvailableSources(model::SyncMailOptionsModel* model, const QString& text);
    static void parseGetSelectedItems(model::SyncMailOptionsModel* model, const QString& text);
    static void parseGetSupportedItems(model::SyncMailOptionsModel* model, const QString& text);
};

} // namespace parser
} // namespace qx
