#pragma once
// Finds the program inside an application bundle: in the bundle's
// "Contents/MacOS" folder, the executable file named as the bundle without
// ".app" when there is one, else the first executable file (by name, letter
// case ignored) that is not a shared library ("*.so", "*.so.*": the engine
// lies beside the program with the execute bit). A bundle without that
// folder or without such a file answers the given file information.
//
// Threads: any thread; nothing is shared.

#include <QFileInfo>

namespace qx {
namespace core {

class PathTool {
  public:
    static QFileInfo getExecutableFile(QFileInfo bundle);

  private:
    PathTool() = delete;
};

} // namespace core
} // namespace qx
