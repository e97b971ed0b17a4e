#pragma once
// Turns one update event of the engine's application services into at most
// one call of the update download model. The event's root element (found by
// token type, whatever comes before it) names the event by its attribute
// "type", compared exactly:
//   "update_download_info"    setNewProgression(size, downloaded, percent,
//                             rate, timeleft), each the text of that child
//                             element read as a decimal number (64 bits but
//                             the percentage); a missing or non-numeric one
//                             is 0, a repeated one keeps its last value
//   "update_proposedownload"  sendSignalUpdateAvailable()
//   "update_proposeinstall"   sendSignalProposeInstall(filepath)
//   "update_noupdate"         sendSignalNoUpdateAvailable()
//   "update_download_end"     sendSignalDownloadDone(filepath)
//   "update_download_error"   sendSignalDownloadError(error)
//   "update_check_error"      sendSignalUpdateConnectionFailed() when the
//                             text holds "connect to update server"
// (filepath and error: the text of the last such element, empty when none).
// Any other type, or a text without a root element, calls nothing.
//
// Threads: any; no state.

#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {
class DownloadUpdateModel;
}
namespace parser {

class UpdateParser {
  public:
    static void parse(QSharedPointer<model::DownloadUpdateModel> model, const QString& text);

  private:
    UpdateParser() = delete;
};

} // namespace parser
} // namespace qx
