#pragma once
// The targets of a sync rule, kept normalised: the fewest targets that give
// the same verdict for every URI, in descending URI order, so that the
// first target containing a URI is the closest one at or above it.
// Not thread-safe: one thread changes a collection at a time, and nothing
// reads it meanwhile.

#include "options/ISerializable.h"
#include "options/Target.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace options {

// a before b when a's URI is lexicographically greater: a target comes
// before every target that encloses it.
struct TargetSorter {
    bool operator()(const std::shared_ptr<Target>& a, const std::shared_ptr<Target>& b) const;
};

class TargetCollection : public ISerializable {
public:
    typedef std::list<std::shared_ptr<Target>> Targets;

    TargetCollection();
    // New Target objects with the same URIs and flags, in the same order.
    TargetCollection(const TargetCollection& other);
    TargetCollection& operator=(const TargetCollection&) = delete;
    ~TargetCollection() override;

    // Replaces the content with the "target" children, normalised.
    void load(const TiXmlElement& element) override;
    // One "target" per target, in ascending URI order.
    void save(TiXmlElement& element) const override;
    virtual void clear();
    // Adds the target (it wins over every target at or below it) and
    // drops the targets that no longer change any verdict.
    virtual void add(const Target& target);
    virtual void includeUri(const std::wstring& uri);
    virtual void excludeUri(const std::wstring& uri);
    // As includeUri for each URI in turn, with one sort and one clean for
    // all (a drop of thousands of files).
    void includeUris(const std::vector<std::wstring>& uris);
    // The flag of the closest target at or above the URI; false for none.
    virtual bool isUriIncluded(const std::wstring& uri) const;
    // Whether an inclusion (an exclusion) lies below the URI, the URI's
    // own text excepted.
    virtual bool hasChildrenUriIncluded(const std::wstring& uri) const;
    virtual bool hasChildrenUriExcluded(const std::wstring& uri) const;
    // Whether every entry of the folder of this URI (the URI, "/", a name)
    // is included exactly when the folder is: no target lies at or below
    // such an entry. False for an empty URI or one that ends with "/". A
    // walk then asks once per folder instead of once per entry.
    bool decidesEntriesAsFolder(const std::wstring& folderUri) const;
    virtual const Targets& getTargets() const;
    virtual Targets getIncludedTargets() const;
    virtual Targets getExcludedTargets() const;

    void doAdd(const Target& target);
    void clean();

private:
    bool hasChildren(const std::wstring& uri, bool include) const;
    Targets selected(bool include) const;

    Targets m_targets;
};

} // namespace options
} // namespace qx
