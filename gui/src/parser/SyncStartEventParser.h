#pragma once
// Reads the text events of a mail program's backup into the progress
// model. No component of this program sends them; the reader is kept for an
// edition that backs up mail programs.
//
// parseEvent(model, text): the document element "sync" is a status
// (parseStatusEvent), "progress" with a "max" attribute a maximum
// (parseMaxSizeEvent), without one a progress (parseProgressEvent), "log" an
// item (parseItemSyncedEvent); anything else, or a text that is not XML,
// does nothing. Each reader gets the whole text; nothing happens without a
// model.
//   status:   without "start" in the text, endSync("") once something was
//             announced, else endSync("notSync"); with it, startSync of the
//             sum of 1 (mailer="true"), 2 (favorites="true"), 4
//             (files="true")
//   maximum:  the kind by the first of "mailer", "favorites", "file" in the
//             text (else the last kind), the number of the text's digits
//   progress: the same number as a step of the last kind
//   item:     a log line: error code, action (low 16 bits; action 16 is
//             ignored), kind and a name by the kind, the kind's translated
//             name when the name is empty
//
// Threads: the GUI thread only; the state is not locked.

#include "model/SyncStartModel.h"

#include <QSharedPointer>
#include <QString>

namespace qx {
namespace parser {

class SyncStartEventParser {
  public:
    typedef QSharedPointer<model::SyncStartModel> Model;

    static void parseEvent(Model model, const QString& event);
    static void parseStatusEvent(Model model, const QString& event);
    static void parseMaxSizeEvent(Model model, const QString& event);
    static void parseProgressEvent(Model model, const QString& event);
    static void parseItemSyncedEvent(Model model, const QString& event);

    // Tests: the state of a freshly started program.
    static void resetForTesting();

  private:
    SyncStartEventParser() = delete;

    static model::SSEP_syncType_t syncType_;
    static bool isSync_;
};

} // namespace parser
} // namespace qx
