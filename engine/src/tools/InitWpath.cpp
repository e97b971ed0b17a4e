#include "tools/InitWpath.h"

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>
#include <boost/filesystem/path.hpp>

#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <string>

namespace qx {
namespace tools {

namespace {

// LC_ALL set to "C" while it lives, then put back as it was.
class CLocaleEnvironment {
  public:
    CLocaleEnvironment()
    {
        const char* value = std::getenv("LC_ALL");
        m_wasSet = value != nullptr;
        if (m_wasSet)
            m_value = value;
        ::setenv("LC_ALL", "C", 1);
    }
    ~CLocaleEnvironment()
    {
        if (m_wasSet)
            ::setenv("LC_ALL", m_value.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    CLocaleEnvironment(const CLocaleEnvironment&) = delete;
    CLocaleEnvironment& operator=(const CLocaleEnvironment&) = delete;

  private:
    bool m_wasSet = false;
    std::string m_value;
};

// boost::filesystem makes its own default locale from std::locale("") the
// first time it is asked for a locale, imbue included, and that throws when
// LANG or LC_* names a locale the system lacks; after such a throw every
// later conversion of a path throws again. So when the first try throws,
// the default is made once more with the environment naming the "C"
// locale, which always exists, and the user's environment is put back at
// once: the program still reads the user's language from it. This runs
// while the library is loaded (for the program, before it has any thread
// that could read the environment meanwhile).
bool installUtf8PathLocale() noexcept
{
    try {
        const std::locale utf8(std::locale(), new boost::filesystem::detail::utf8_codecvt_facet);
        try {
            boost::filesystem::path::imbue(utf8);
        } catch (const std::runtime_error&) {
            const CLocaleEnvironment c;
            boost::filesystem::path::imbue(utf8);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// In place before the first path of the library is converted.
const InitWpath s_initWpath;

} // namespace

InitWpath::InitWpath()
{
    static const bool installed = installUtf8PathLocale();
    (void)installed;
}

} // namespace tools
} // namespace qx
