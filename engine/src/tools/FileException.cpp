/*
 * Builds the engine's file-system exception. The shorter constructors all lead into the one that
 * takes two paths and an engine number, filling in empty paths or the default code, and errc
 * conditions are renumbered on the way. That last constructor stores its number unmapped, so a raw
 * errno must not be handed to it.
 */
#include "tools/FileException.h"

#include "platform/ErrorCodes.h"
#include "tools/Strings.h"

namespace qx {
namespace tools {

// A condition given as boost's errc is the host's errno value: renumber it.
static int engineCode(boost::system::errc::errc_t code)
{
    return qx::platform::ErrorCodes::fromErrno(static_cast<int>(code));
}

FileException::FileException(const std::string& message, boost::system::errc::errc_t code)
    : FileException(message, std::wstring(), std::wstring(), engineCode(code))
{
}

FileException::FileException(const std::string& message, const std::wstring& path)
    : FileException(message, path, std::wstring(), DEFAULT_CODE)
{
}

FileException::FileException(const std::string& message, const std::wstring& path,
                             boost::system::errc::errc_t code)
    : FileException(message, path, std::wstring(), engineCode(code))
{
}

FileException::FileException(const std::string& message, const std::wstring& path1, const std::wstring& path2)
    : FileException(message, path1, path2, DEFAULT_CODE)
{
}

FileException::FileException(const std::string& message, const std::wstring& path1, const std::wstring& path2,
                             boost::system::errc::errc_t code)
    : FileException(message, path1, path2, engineCode(code))
{
}

FileException::FileException(const std::string& message, const std::wstring& path1, const std::wstring& path2,
                             int engineCode)
    : SerializableException(message, engineCode), m_path1(path1), m_path2(path2)
{
}

FileException::~FileException() = default;

const char* FileException::what() const noexcept
{
    // what() is noexcept, yet narrowing a path or growing the string may throw; the base text
    // without the paths is then the answer, where an escaping exception would end the program.
    try {
        m_what = SerializableException::what();
        // Read through the virtual getter, so a subclass that overrides getPath1 or getPath2
        // changes this text as well. An empty path adds no line.
        const std::wstring p1 = getPath1();
        if (!p1.empty())
            m_what += "\nPath1: " + narrow(p1);
        const std::wstring p2 = getPath2();
        if (!p2.empty())
            m_what += "\nPath2: " + narrow(p2);
        return m_what.c_str();
    } catch (...) {
        return SerializableException::what();
    }
}

std::wstring FileException::getPath1() const
{
    return m_path1;
}

std::wstring FileException::getPath2() const
{
    return m_path2;
}

} // namespace tools
} // namespace qx
