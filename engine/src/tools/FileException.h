#pragma once
// A failed file-system operation: a POSIX error number (default 5, EIO) and
// up to two wide paths, which what() appends as "\nPath1: " and "\nPath2: ".
//
// The code is the engine's own number, which keeps the same value on every
// platform because it reaches the GUI and stored data: a condition given as
// boost's errc is renumbered by platform::ErrorCodes, never cast.
//
// Thread: an exception object belongs to the thread that caught it; what()
// rebuilds a text kept inside the object, valid until the next what() call
// or the object's destruction.

#include "tools/SerializableException.h"

#include <boost/system/error_code.hpp>
#include <string>

namespace qx {
namespace tools {

class FileException : public SerializableException {
  public:
    static constexpr int DEFAULT_CODE = 5;

    FileException(const std::string& message, boost::system::errc::errc_t code);
    FileException(const std::string& message, const std::wstring& path);
    FileException(const std::string& message, const std::wstring& path, boost::system::errc::errc_t code);
    FileException(const std::string& message, const std::wstring& path1, const std::wstring& path2);
    FileException(const std::string& message, const std::wstring& path1, const std::wstring& path2,
                  boost::system::errc::errc_t code);
    // The code as the engine's own number (already mapped from errno).
    FileException(const std::string& message, const std::wstring& path1, const std::wstring& path2,
                  int engineCode);
    ~FileException() override;

    const char* what() const noexcept override;
    virtual std::wstring getPath1() const;
    virtual std::wstring getPath2() const;

  private:
    std::wstring m_path1;
    std::wstring m_path2;
    mutable std::string m_what;
};

} // namespace tools
} // namespace qx
