#pragma once
// What a profile backs up: a type, a location, the targets (never empty
// pointer) and the filters an item must all match. The getters hand out
// the live objects. Not thread-safe: copy a rule to hand it to a worker.

#include "options/IFilter.h"
#include "options/IFilterFactory.h"
#include "options/ISerializable.h"
#include "options/ITargetFactory.h"
#include "options/SyncRuleType.h"
#include "options/TargetCollection.h"

#include <list>
#include <memory>

namespace qx {
namespace options {

class SyncRule : public ISerializable {
public:
    typedef std::list<std::shared_ptr<IFilter>> Filters;

    // Starts with the factory's targets, each included, and no filter. An
    // empty target factory gives no target; an empty filter factory is
    // replaced by a FilterFactory.
    SyncRule(SyncRuleType type, const std::shared_ptr<ITargetFactory>& targetFactory,
             const std::shared_ptr<IFilterFactory>& filterFactory, SyncRuleLocation location);
    // A rule read from a "syncRule" element, with a FilterFactory.
    explicit SyncRule(const TiXmlElement& element);
    // Own copies of the targets; each filter is remade by the shared filter
    // factory from its type word and value.
    SyncRule(const SyncRule& other);
    SyncRule& operator=(const SyncRule&) = delete;
    ~SyncRule() override;

    // Type and location from the attributes; the targets from "targets"
    // when present (else unchanged); the filters from "filters" (none when
    // absent).
    void load(const TiXmlElement& element) override;
    // Always writes "targets" and "filters", also when empty.
    void save(TiXmlElement& element) const override;

    SyncRuleType getType() const;
    SyncRuleLocation getLocation() const;
    SyncRule& setType(SyncRuleType type);
    SyncRule& setLocation(SyncRuleLocation location);
    const std::shared_ptr<TargetCollection>& getTargetCollection();
    std::shared_ptr<const TargetCollection> getTargetCollection() const;
    const TargetCollection::Targets& getTargets() const;
    Filters& getFilters();
    const Filters& getFilters() const;
    // A filter of a type word already present extends the first such
    // filter's value (old value, ",", new value); otherwise it is appended.
    void addFilter(const std::shared_ptr<IFilter>& filter);
    // Removes the first filter of that type word, if any.
    void removeFilter(const std::string& type);

private:
    SyncRuleType m_type;
    SyncRuleLocation m_location;
    std::shared_ptr<TargetCollection> m_targets;
    Filters m_filters;
    std::shared_ptr<IFilterFactory> m_filterFactory;
};

} // namespace options
} // namespace qx
