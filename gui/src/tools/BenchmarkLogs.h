#pragma once
// The benchmark log, "orbeliBenchmark.txt" in the user's private temporary
// folder, written only while the environment variable "ORBELI_BENCHMARK" is
// exactly "1"; the first line creates the file (0600). Lines as
// DiagnosticLog writes them.
//
// GUI thread only.

#include <QString>

namespace qx {
namespace tools {

class BenchmarkLogs {
  public:
    static void log(const QString& message);

  private:
    BenchmarkLogs() = delete;
};

} // namespace tools
} // namespace qx
