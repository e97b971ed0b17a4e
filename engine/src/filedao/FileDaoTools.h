#pragma once
// Path, name and error helpers shared by the parts of the file DAO base
// (AbstractFileDao) and available to its subclasses. Pure functions of their
// arguments (fullPathOf and the refusals read the item only); any thread.

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>

#include <exception>
#include <memory>
#include <string>

namespace qx {
namespace dao {
class IBusinessObject;
}
namespace tools {
class FileException;
}

namespace filedao {

class AbstractFileDao;
class BadFolder;

namespace daotools {

typedef boost::filesystem::path path;

// The path without separators at its end ("/" stays "/").
path trimmed(const path& p);
// The last element of the trimmed path.
std::string leafName(const path& p);
// "." elements and each "name/.." pair removed, separators single, no
// separator at the end (except for "/" itself).
std::string normalise(const std::string& text);
// Only a to z: the bytes of other characters never change, whatever the locale.
std::string upperAZ(std::string text);
// The id of a UTF-8 path text: normalised, a-z upper-cased, one "/" at the
// end; "" stays "".
std::string idOfText(const std::string& text);
// The id of a path of the computer: normalised, one "/" at the end, and the
// letters a to z upper-cased only in the names that lie on a file system
// which ignores case (FAT, exFAT; the platform's mount table says which):
// elsewhere "Makefile" and "makefile" are two files, and two items. The id
// is made of `shown` when it is given (the path with a volume's serial in
// place of its mount point), folded as the path is.
std::string idOfComputerPath(const std::string& text, const std::string& shown = std::string());
// Valid UTF-8 (no overlong forms, surrogates, values above U+10FFFF or NUL).
bool isUtf8(const std::string& s);
// The valid characters of a byte name, and "\xHH" for every other byte.
std::string escapeName(const std::string& s);
// The name a folder shows for its path: the last element, or "/" for "/".
std::wstring displayName(const path& p);
// The full path of a File or Folder; the empty path for other items.
const path& fullPathOf(const qx::dao::IBusinessObject& item);
// The error that loading, describing or writing the folder gives.
qx::tools::FileException reasonOf(const BadFolder& bad);
// Throws reasonOf when the item is a RefusedItem.
void refuseRefused(const std::shared_ptr<qx::dao::IBusinessObject>& target);
// The engine's error code of a failure: its own, else 5 (input/output).
int codeOf(const std::exception& e);
// A URI as a path; FileException when it is not valid text.
path pathOfUri(const std::wstring& uri);
// The file DAO of a lazy item of a file DAO; std::bad_cast otherwise.
const AbstractFileDao& sourceDaoOf(const std::shared_ptr<qx::dao::IBusinessObject>& source);
// The ISO basic text of a time, as boost::posix_time::to_iso_string writes
// it ("20100104T120509"; fractions and special values included), made
// without a stream where it has whole seconds: a walk writes the times of
// every file.
std::string isoText(const boost::posix_time::ptime& time);
// The seconds since 1970 of a text of exactly the form "YYYYMMDDTHHMMSS"
// naming a valid date and time; false for any other text (which
// boost::posix_time::from_iso_string may still read).
bool secondsOfIsoText(const std::string& text, long long& seconds);

} // namespace daotools
} // namespace filedao
} // namespace qx
