#pragma once
// A folder that a driver could not list (listDirectory). It stays the
// std::invalid_argument that callers of the drivers know ("Failed to iterate
// path"), and carries the engine's error code of the failure (13 access
// denied, 2 no such folder, 5 anything else), so that a DAO can tell a
// folder that went away from one it may not read, and report the latter
// with its own code.

#include <stdexcept>
#include <string>

namespace qx {
namespace drivers {

class DirectoryListingException : public std::invalid_argument {
  public:
    DirectoryListingException(const std::string& message, int errorCode);
    ~DirectoryListingException() override;

    int getErrorCode() const { return m_errorCode; }

  private:
    int m_errorCode;
};

} // namespace drivers
} // namespace qx
