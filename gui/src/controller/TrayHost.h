#pragma once
// Whether the desktop has a tray host, and whether it shows the icon's
// messages (Qt's answers), for the application controllers; tests fix the
// answers.
//
// Threads: the GUI thread only.

namespace qx {
namespace controller {

class TrayHost {
  public:
    static bool available();
    static bool showsMessages();
    // 1 yes, 0 no, -1 ask Qt.
    static void setForTesting(int available, int messages);

  private:
    TrayHost() = delete;
};

} // namespace controller
} // namespace qx
