#pragma once
// The computer side of files dropped into the vault: a disk DAO over the
// folder that holds the dropped files, whose ids place them under the vault
// folder that receives them (the target id): with the folder
// /home/u/Drop and the target id "/MYFILES/", /home/u/Drop/a.txt has the id
// "/MYFILES/A.TXT/" and the folder itself "/MYFILES/". Only the folder and
// paths under it by whole components (letter case counting) have an id;
// another path is std::invalid_argument "Path outside the dropped files"
// (it is never cut as if it were under the folder).
//
// A dropped item may be stored under another name (setStoredNames: the
// name of an item directly in the folder -> the name it gets in the vault
// folder): its id, and the ids of everything below it, take that name in
// place of its own (with the stored name "notes (2).txt", /home/u/Drop/
// notes.txt has the id "/MYFILES/NOTES (2).TXT/"), and unMakeDaoPath gives
// its path with that name, which is the name a DAO that creates the item
// from this one gives it. The file on the computer keeps its own name and
// place: contents are read where they are.
//
// The disk driver computes the MD5 of files (the vault keeps it in its
// catalogue); stored bytes are not digested. The folder's item is made at
// construction under the root item, with the target id. begin() reads that
// item's children first, then walks the rule's targets (the dropped paths)
// like the file DAO base.
//
// Traces: the base's. Threads and locks: those of DiskFileDao;
// getIdFromFullPath and begin take the DAO's recursive lock.

#include "diskfiledao/DiskFileDao.h"

#include <map>
#include <string>

namespace qx {
namespace qj {

class LockvaneHostFileDao : public qx::diskfiledao::DiskFileDao {
  public:
    LockvaneHostFileDao(const path& droppedFolder, const qx::dao::DaoId& id, const std::string& targetId,
                        std::shared_ptr<const qx::options::SyncRule> rule, bool useTarget,
                        std::shared_ptr<qx::dao::ICypher> cypher);
    ~LockvaneHostFileDao() override;

    qx::dao::DaoIterator begin() const override;
    std::string getIdFromFullPath(const path& fullPath) const override;

    const std::string& getTargetId() const { return m_targetId; }

    // Own name (UTF-8) of an item directly in the folder -> its stored
    // name. Set before the DAO is read.
    void setStoredNames(std::map<std::string, std::string> names);
    path unMakeDaoPath(const path& daoPath) const override;

  private:
    // The path below the folder (a "/" between its components) with its
    // first component renamed as stored; "" for the folder itself.
    std::string storedBelow(const path& fullPath) const;

    std::map<std::string, std::string> m_storedNames;
    const std::string m_targetId;
    path m_folder;                    // without a "/" at its end
    std::string::size_type m_prefixLength; // UTF-8 bytes of the folder and one "/"
};

} // namespace qj
} // namespace qx
