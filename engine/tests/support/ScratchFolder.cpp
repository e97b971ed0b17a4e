/*
 * Gives a test a uniquely named folder on disk, deleted when its object goes, and an environment
 * change undone from the state saved in the constructor.
 */
#include "support/ScratchFolder.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace qx {
namespace test {

ScratchFolder::ScratchFolder()
{
    m_path = fs::temp_directory_path() / fs::unique_path("qxtest-%%%%-%%%%-%%%%");
    fs::create_directories(m_path);
    // canonical needs an existing path, so it comes after the creation. It resolves symbolic links
    // on the way to the temporary folder, so m_path matches paths that other code has resolved.
    m_path = fs::canonical(m_path);
}

ScratchFolder::~ScratchFolder()
{
    // With the error code a failed removal does not throw out of the destructor.
    boost::system::error_code ec;
    fs::remove_all(m_path, ec);
}

std::vector<std::string> ScratchFolder::listing() const
{
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(m_path), end; it != end; ++it)
        names.push_back(it->path().lexically_relative(m_path).string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ScopedEnv::ScopedEnv(const std::string& name, const char* value) : m_name(name)
{
    const char* old = std::getenv(name.c_str());
    // A variable set to empty differs from an unset one, so this flag, not m_old, decides how the
    // destructor restores it.
    m_had = old != nullptr;
    if (old)
        m_old = old;
    if (value)
        ::setenv(name.c_str(), value, 1);
    else
        ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

} // namespace test
} // namespace qx
