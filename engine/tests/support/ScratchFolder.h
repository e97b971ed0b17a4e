#pragma once
// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the object goes. Also small helpers for files
// and environment variables that a test changes and must put back.

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace qx {
namespace test {

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const boost::filesystem::path& path() const { return m_path; }
    boost::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    // Every path below the folder, relative to it, sorted ("a", "a/b", ...).
    std::vector<std::string> listing() const;

  private:
    boost::filesystem::path m_path;
};

void writeFile(const boost::filesystem::path& path, const std::string& bytes);
std::string readFile(const boost::filesystem::path& path);

// Sets (or with a null value unsets) an environment variable for the
// lifetime of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string m_name;
    bool m_had;
    std::string m_old;
};

} // namespace test
} // namespace qx
