#pragma once
// The temporary names under which a file operator writes a new content
// beside its destination before renaming it over the destination. One
// shape, made and recognised only here:
//
//     "." <name> "." <16 lower-case hexadecimal digits> ".qxpart"
//
// where <name> is the destination's file name (its leading bytes, cut at a
// UTF-8 character boundary, when the whole would pass the 255 bytes a file
// name may have) and the digits are random. A random part means a user's
// own file of any fixed name (".report.doc.qxpart" among them) is never
// taken, overwritten or removed, and two updates of one file never share a
// temporary.
//
// - make(destination): a new temporary path in the destination's folder.
//   It is only a name; the caller creates the file (and must not reuse a
//   name that already exists: make another).
// - isLeftover(file): true exactly when the file name (the last component
//   of `file`; a bare name is fine) has the shape above: a leading ".", at
//   least one byte of name, ".", sixteen digits 0-9 a-f, ".qxpart", nothing
//   after. Such a file that still exists is what an update cut off by a
//   crash or a power cut left behind, so listings of a store can leave it
//   out and a clean-up can remove it. Upper-case digits, fewer or more
//   digits, or the old fixed ".<name>.qxpart" do not match.
// - destinationOf(leftover): for a name that isLeftover accepts, the path
//   of the destination it was made for (its folder and <name>, which is
//   the destination's name cut as make cuts it); the empty path otherwise.
// - stemOf(destination): the destination's path with its name cut as make
//   cuts it, so that destinationOf(make(d)) == stemOf(d) for every d: the
//   key under which a clean-up finds the leftovers of one destination.
//
// - rethrowNamed(partial, destination): called only inside a handler, it
//   throws the exception being handled again; a qx::tools::FileException
//   (of that very type) that names `partial` as one of its paths goes on as
//   the same message and code with `destination` in its place, and a second
//   path that then repeats the first is left out. The temporary name is this
//   engine's own: whoever reads the error (the "exception" event of a run
//   stopped by an unplugged device, a log) knows the file by its name in
//   the store. Every other path, and every other exception, goes on as it
//   is.
//
// Pure functions (make draws from the system's random source); any thread.

#include <boost/filesystem/path.hpp>
#include <cstddef>

namespace qx {
namespace filedao {

class PartialFileName {
  public:
    PartialFileName() = delete;

    static const char kSuffix[]; // ".qxpart"
    static const std::size_t kRandomDigits = 16;

    static boost::filesystem::path make(const boost::filesystem::path& destination);
    static bool isLeftover(const boost::filesystem::path& file);
    static boost::filesystem::path destinationOf(const boost::filesystem::path& leftover);
    static boost::filesystem::path stemOf(const boost::filesystem::path& destination);
    [[noreturn]] static void rethrowNamed(const boost::filesystem::path& partial,
                                          const boost::filesystem::path& destination);
};

} // namespace filedao
} // namespace qx
