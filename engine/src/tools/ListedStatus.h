#pragma once
// The entry's own status (as lstat gives it) that a listing has just read,
// lent to the rules it asks about that entry, so that they need not read it
// again. A rule asks ownStatus(p, st): the lent status when the listing on
// this thread is judging exactly p, else a real lstat. The scope ends with
// the object; scopes nest.

#include <boost/filesystem/path.hpp>

#include <cerrno>
#include <sys/stat.h>

namespace qx {
namespace tools {

class ListedStatus {
public:
    ListedStatus(const boost::filesystem::path& entry, const struct stat& status)
        : m_entry(&entry), m_status(&status), m_previous(current())
    {
        current() = this;
    }
    ~ListedStatus() { current() = m_previous; }
    ListedStatus(const ListedStatus&) = delete;
    ListedStatus& operator=(const ListedStatus&) = delete;

    // 0 and the entry's own status, or the errno of lstat.
    static int ownStatus(const boost::filesystem::path& p, struct stat& out)
    {
        const ListedStatus* lent = current();
        if (lent && lent->m_entry->native() == p.native()) {
            out = *lent->m_status;
            return 0;
        }
        return ::lstat(p.c_str(), &out) == 0 ? 0 : errno;
    }

private:
    static const ListedStatus*& current()
    {
        static thread_local const ListedStatus* lent = nullptr;
        return lent;
    }

    const boost::filesystem::path* m_entry;
    const struct stat* m_status;
    const ListedStatus* m_previous;
};

} // namespace tools
} // namespace qx
