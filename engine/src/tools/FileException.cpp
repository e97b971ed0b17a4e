#include "tools/FileException.h"

#include "tools/Strings.h"

#include <cerrno>

namespace qx {
namespace tools {

namespace errc = boost::system::errc;

int FileException::engineCode(int hostErrno)
{
    struct Mapping {
        int host;
        int engine;
    };
    static const Mapping mappings[] = {
        {0, 0},
        {errc::no_such_file_or_directory, 2},
        {errc::interrupted, 4},
        {errc::io_error, 5},
        {errc::no_such_device_or_address, 6},
        {errc::permission_denied, 13},
        {errc::operation_not_permitted, 13},
        {errc::no_space_on_device, 28},
        {EDQUOT, 28},
        {errc::read_only_file_system, 30},
        {errc::resource_unavailable_try_again, 35},
        {errc::network_unreachable, 51},
        {errc::host_unreachable, 65},
    };
    for (const Mapping& m : mappings)
        if (m.host == hostErrno)
            return m.engine;
    for (const Mapping& m : mappings)
        if (m.engine == hostErrno)
            return DEFAULT_CODE; // a host number that means something else here
    return hostErrno;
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
    try {
        m_what = SerializableException::what();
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
