#pragma once
// The places the program's own file functions (delete, copy, threaded copy)
// never remove or overwrite: an empty path, "/", the user's home folder, the
// engine's data path and application path, and any folder holding one of
// them. Paths are compared in canonical form (made absolute, "." and ".."
// and symbolic links of the part that exists resolved), so another spelling
// of a protected folder is refused too. A path below one of them (a file in
// the data path) is not protected.
//
// Threads: the exported functions' caller (it reads the engine
// application's paths when one exists; none is made).

#include <string>

namespace qx {
namespace api {

bool isProtectedPath(const std::wstring& path);

} // namespace api
} // namespace qx
