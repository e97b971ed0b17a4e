#pragma once
// Reads what the GUI needs of the engine's logical-volume events: the
// attribute "path" of the root element "event", the mount path of the
// volume that came or went. Anything else (another root, no attribute, text
// that is not XML) gives the empty text.
//
// Threads: any; no state.

#include <QString>

namespace qx {
namespace parser {

class AppEventsParser {
  public:
    static QString parseLogicalVolumeEvent(const QString& text);

  private:
    AppEventsParser() = delete;
};

} // namespace parser
} // namespace qx
