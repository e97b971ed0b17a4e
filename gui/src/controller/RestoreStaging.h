#pragma once
// The staging folder of a restore into a folder of the user: hidden, made by
// the program inside that folder (same file system, so its items are renamed
// into place), named ".vault-restore-" and six letters or digits.
//
// A staging folder never outlives the program for good: its path is recorded
// in the open vault's settings (ProfileSettings' "restoreStaging") once the
// empty folder exists, before anything is restored into it, and the record
// is cleared when it goes (the destructor removes the folder with what stayed
// in it). A run killed meanwhile leaves both; removeLeftOver(), at the
// vault's next login, removes the recorded folder, and only that one: an
// absolute path, whose last name has the staging pattern, that is a folder
// of this user and not a link; nothing inside is followed through a link
// (links are removed as links). The record is cleared then, unless the
// folder is still there (it could not be emptied: tried at the next login);
// so it is when the destructor could not remove it all.
//
// Threads: the GUI thread only.

#include <QString>
#include <QTemporaryDir>

namespace qx {
namespace controller {

class RestoreStaging {
  public:
    // Makes the staging folder in `folder` (an absolute path) and records it.
    explicit RestoreStaging(const QString& folder);
    ~RestoreStaging();
    RestoreStaging(const RestoreStaging&) = delete;
    RestoreStaging& operator=(const RestoreStaging&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }

    // The staging folder a run that never ended left in the open vault's
    // settings, removed; true when there was one and it is gone.
    static bool removeLeftOver();
    // The last name of a staging folder.
    static bool isStagingName(const QString& name);

  private:
    QTemporaryDir dir_;
};

} // namespace controller
} // namespace qx
