#pragma once
// The edition's event log, "ostriklog.txt" in the user's private temporary
// folder: only the edition made for Ostrik switches it on, and it writes only
// into a file that someone created beforehand; it never creates one. Lines
// as DiagnosticLog writes them.
//
// GUI thread only.

#include <QString>

namespace qx {
namespace tools {

class OstrikLog {
  public:
    static void enableLog(bool enable);
    // Appends one line when the log is on and the file exists.
    static void log(const QString& message);

  private:
    OstrikLog() = delete;

    static bool enableLog_;
};

} // namespace tools
} // namespace qx
