#pragma once
// The names of the revision-keeping backup DAO's layout on the device: the
// stamp at the end of a revision's name, the postfix of a revisions folder,
// a file's name less the current-copy postfix. Pure functions; any thread.

#include <boost/filesystem/path.hpp>

#include <string>

namespace qx {
namespace diskfiledao {

class RevisionNames {
  public:
    RevisionNames() = delete;

    static const char kFolderPostfix[]; // ".~qxBackupRevisions"

    // The YYYYMMDDTHHMMSS at the end of a revision's name when the whole name
    // matches "^(.*)\.([0-9]{8}T[0-9]{6})$"; the empty text otherwise.
    static std::string stampOf(const std::string& name);
    static bool isStamp(const std::string& text);
    // a-z and A-Z count as equal; other bytes must be equal.
    static bool endsWithIgnoringCase(const std::string& text, const std::string& suffix);
    // The UTF-8 form of the current-copy postfix.
    static std::string currentPostfix();
    // The copy's file name less the current-copy postfix.
    static std::string plainName(const boost::filesystem::path& copy);
};

} // namespace diskfiledao
} // namespace qx
