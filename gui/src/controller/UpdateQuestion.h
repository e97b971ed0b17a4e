#pragma once
// The guard of the update proposals, shared by every controller that asks
// the user whether to download a new version: one question at a time in the
// process, and each proposal of the application services
// (AppActionController::signal_proposeUpdateDownload) asked at most once,
// however many controllers receive it.
//
// follow() makes the guard hear the proposals itself. An asker calls it
// before it connects its own receiver, so that the guard, connected first,
// learns of each proposal before any asker runs. A proposal that arrives
// while a question is open is dropped (the open question is about the same
// new version).
//
// An asker's receiver opens a Turn: the turn is granted when a proposal
// waits and no question is open; the proposal is then taken and the
// question stays open until the turn goes.
//
// run(services, tray) asks the question of a granted turn: "QT_SYNC_SHOULD_UPDATE"
// (OK and Cancel, titled "PRODUCTNAME"); accepted, the download window
// (FlowDialogs) over the download model, the download started into the
// temporary update folder, the window run; completed, the engine installs
// (executeUpdate(true)), else the download is stopped. Without a download
// window no download starts. tray(false) comes before each dialog runs,
// tray(true) after the download window and once at the end. The caller may
// go while the dialogs run: `tray` must check that it still exists.
//
// Threads: the GUI thread only.

#include <QSharedPointer>

#include <functional>

namespace qx {
namespace core {
class AppActionController;
}
namespace view {
class MessageDialog;
}

namespace controller {

class UpdateQuestion {
  public:
    static void follow();

    class Turn {
      public:
        Turn();
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        bool granted() const { return granted_; }

      private:
        bool granted_;
    };

    static void run(const QSharedPointer<core::AppActionController>& services,
                    const std::function<void(bool enabled)>& tray);
    // The question, not yet run; the caller owns it.
    static view::MessageDialog* makeQuestion();

    // Tests: no proposal waiting, no question open.
    static void resetForTesting();

  private:
    UpdateQuestion() = delete;
};

} // namespace controller
} // namespace qx
