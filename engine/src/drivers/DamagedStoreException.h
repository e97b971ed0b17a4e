#pragma once
// A store whose own records contradict each other, such as a catalogue whose
// folder rows make a folder its own descendant (which SQLite's integrity
// check cannot see). Unlike a folder that cannot be read, nothing met below
// it can be trusted, so a DAO never turns it into an unreadable folder: the
// walk that met it ends with it. A FileException with the code 5 and no
// path (a catalogue's paths are secret).

#include "tools/FileException.h"

#include <string>

namespace qx {
namespace drivers {

class DamagedStoreException : public qx::tools::FileException {
  public:
    explicit DamagedStoreException(const std::string& message);
    ~DamagedStoreException() override;
};

} // namespace drivers
} // namespace qx
