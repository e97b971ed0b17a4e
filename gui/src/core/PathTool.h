#pragma once
// Finds the executable inside an application bundle: the first executable
// file (by name, letter case ignored) of the bundle's "Contents/MacOS"
// folder. A bundle without that folder or without an executable file there
// answers the given file information.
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
