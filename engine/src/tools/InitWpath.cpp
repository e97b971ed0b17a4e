#include "tools/InitWpath.h"

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>
#include <boost/filesystem/path.hpp>
#include <locale>

namespace qx {
namespace tools {

namespace {

bool installUtf8PathLocale() noexcept
{
    try {
        const std::locale utf8(std::locale(), new boost::filesystem::detail::utf8_codecvt_facet);
        boost::filesystem::path::imbue(utf8);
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
