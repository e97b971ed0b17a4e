#pragma once
// The names of the revision-keeping backup DAO's layout on the device: the
// stamp at the end of a revision's name, the postfix of a revisions folder,
// a file's name less the current-copy postfix. Pure functions; any thread.

#include <boost/filesystem/path.hpp>

#include <string>
#include <string_view>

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
    static bool endsWithIgnoringCase(std::string_view text, std::string_view suffix);
    // The path's text less its separators at the end ends with the suffix.
    static bool pathEndsWithIgnoringCase(const boost::filesystem::path& p, std::string_view suffix);
    // The path's file name ends with the suffix.
    static bool nameEndsWithIgnoringCase(const boost::filesystem::path& p, std::string_view suffix);
    // The UTF-8 form of the current-copy postfix.
    static const std::string& currentPostfix();
    // The copy's file name less the current-copy postfix.
    static std::string plainName(const boost::filesystem::path& copy);
};

} // namespace diskfiledao
} // namespace qx
