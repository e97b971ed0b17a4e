#pragma once
// An item of a data-access object ("business object"): a file, a folder, a
// folder that could not be read, a revision, a mount point or the root.
//
// Location order: ids compare as byte strings (unsigned bytes, a prefix
// first, no case folding, no special separator). Because DAOs build ids as
// upper-cased paths ending in "/", a folder orders before everything beneath
// it. Every list of items the data-access layer returns or walks follows this
// order.
//
// Items have no lock; they are used under the lock of the DAO that owns them.

#include <memory>
#include <string>

namespace qx {
namespace dao {

class IBusinessObject {
public:
    virtual ~IBusinessObject();

    // Same id.
    virtual bool operator==(const IBusinessObject& other) const = 0;
    // The id within the item's DAO (UTF-8).
    virtual const std::string& getId() const = 0;
    // Where the item lies, as UTF-8 text (a path for files and folders).
    virtual std::string getUri() const = 0;
    virtual bool isSameLocation(std::shared_ptr<IBusinessObject> other) const = 0;
    // This item's id orders strictly after the other's.
    virtual bool isAfterLocation(std::shared_ptr<IBusinessObject> other) const = 0;
    // The two copies are the same version (see File and Folder for the rules).
    virtual bool isSameAge(std::shared_ptr<IBusinessObject> other) const = 0;
    // This copy is older than the other.
    virtual bool isOlder(std::shared_ptr<IBusinessObject> other) const = 0;
};

// a's id orders before b's (asks b whether it lies after a).
bool isBeforeLocation(std::shared_ptr<IBusinessObject> a, std::shared_ptr<IBusinessObject> b);

// What a's isSameLocation / isAfterLocation answer for b (the merge of a
// backup run compares through these). a must not be empty.
bool isSameLocation(std::shared_ptr<IBusinessObject> a, std::shared_ptr<IBusinessObject> b);
bool isAfterLocation(std::shared_ptr<IBusinessObject> a, std::shared_ptr<IBusinessObject> b);

// Sort comparator in location order: a's id orders before b's. Use with a
// stable sort (std::list::sort, std::stable_sort) so equal ids keep their order.
bool boSortFunctor(const std::shared_ptr<IBusinessObject>& a, const std::shared_ptr<IBusinessObject>& b);

} // namespace dao
} // namespace qx
