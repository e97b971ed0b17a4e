/*
 * Holds one rule's type, location, targets and filters, and converts them to and from XML. The
 * target collection is created once by the constructor and afterwards changed in place, while
 * filters are separate objects made by the filter factory or handed in by a caller. The factory is
 * therefore kept for the rule's whole life: load and the copy constructor both need it to make
 * filters.
 */
#include "options/SyncRule.h"

#include "options/FilterFactory.h"
#include "options/LoadFilters.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace options {

namespace {
std::shared_ptr<IFilterFactory> orDefault(const std::shared_ptr<IFilterFactory>& factory)
{
    return factory ? factory : std::make_shared<FilterFactory>();
}
} // namespace

SyncRule::SyncRule(SyncRuleType type, const std::shared_ptr<ITargetFactory>& targetFactory,
                   const std::shared_ptr<IFilterFactory>& filterFactory, SyncRuleLocation location)
    : m_type(type), m_location(location), m_targets(std::make_shared<TargetCollection>()),
      m_filterFactory(orDefault(filterFactory))
{
    if (targetFactory) {
        for (const Target& target : targetFactory->createTargets()) {
            // Each URI goes through the collection's clean-up, so a redundant one is not kept:
            // after "/a", the URI "/a/b" adds nothing. The target's own include flag is not
            // consulted.
            m_targets->includeUri(target.getUri());
        }
    }
}

SyncRule::SyncRule(const TiXmlElement& element)
    : m_type(FILE), m_location(LOCAL), m_targets(std::make_shared<TargetCollection>()),
      m_filterFactory(std::make_shared<FilterFactory>())
{
    // Runs once all members are set, since load uses the collection and the factory. Inside a
    // constructor the call binds to SyncRule::load, even for a derived class.
    load(element);
}

SyncRule::SyncRule(const SyncRule& other)
    : ISerializable(other), m_type(other.m_type), m_location(other.m_location),
      m_targets(std::make_shared<TargetCollection>(*other.m_targets)), m_filterFactory(other.m_filterFactory)
{
    for (const auto& filter : other.m_filters) {
        // A new filter object is needed because addFilter changes values in place; with shared
        // filters, extending the copy's value would change the original too.
        std::shared_ptr<IFilter> copy = m_filterFactory->newFilter(filter->getType());
        copy->setValue(filter->getValue());
        m_filters.push_back(copy);
    }
}

SyncRule::~SyncRule() = default;

void SyncRule::load(const TiXmlElement& element)
{
    // The comparison is exact after trimming, so "mailer" or an unknown word reads as FILE.
    m_type = tools::TiXmlTools::GetElementAttribute(&element, "type", "", true) == "MAILER" ? MAILER : FILE;
    m_location = tools::TiXmlTools::GetElementAttribute(&element, "location", "LOCAL", true) == "ONLINE"
                     ? ONLINE
                     : LOCAL;
    if (const TiXmlElement* targets = element.FirstChildElement("targets")) {
        // Refills the existing collection, so pointers obtained from getTargetCollection still
        // refer to this rule's targets.
        m_targets->load(*targets);
    }
    // LoadFilters empties the list too, but it runs only when "filters" is present; without this
    // line a reload could keep old filters.
    m_filters.clear();
    if (const TiXmlElement* filters = element.FirstChildElement("filters")) {
        LoadFilters(m_filters, "filter", *filters, *m_filterFactory);
    }
}

void SyncRule::save(TiXmlElement& element) const
{
    tools::TiXmlTools::SetElementAttribute(&element, "type", Type2Str(m_type));
    tools::TiXmlTools::SetElementAttribute(&element, "location", LocationToString(m_location));
    m_targets->save(*tools::TiXmlTools::AddChildElement(&element, "targets"));
    tools::serialize_shared_ptr_list(m_filters, "filter",
                                     tools::TiXmlTools::AddChildElement(&element, "filters"));
}

SyncRuleType SyncRule::getType() const
{
    return m_type;
}

SyncRuleLocation SyncRule::getLocation() const
{
    return m_location;
}

SyncRule& SyncRule::setType(SyncRuleType type)
{
    m_type = type;
    // Returns the rule itself so that calls can be chained; targets and filters stay as they are.
    return *this;
}

SyncRule& SyncRule::setLocation(SyncRuleLocation location)
{
    m_location = location;
    return *this;
}

const std::shared_ptr<TargetCollection>& SyncRule::getTargetCollection()
{
    return m_targets;
}

std::shared_ptr<const TargetCollection> SyncRule::getTargetCollection() const
{
    return m_targets;
}

const TargetCollection::Targets& SyncRule::getTargets() const
{
    // The rule never replaces its collection, so the reference stays valid as long as the rule
    // lives, though its contents may change.
    return m_targets->getTargets();
}

SyncRule::Filters& SyncRule::getFilters()
{
    return m_filters;
}

const SyncRule::Filters& SyncRule::getFilters() const
{
    return m_filters;
}

void SyncRule::addFilter(const std::shared_ptr<IFilter>& filter)
{
    for (const auto& existing : m_filters) {
        if (existing->getType() == filter->getType()) {
            // Adding "b" to a filter with value "a" gives "a,b". The filter passed in is not
            // stored then, so later changes to it have no effect here; an appended one is shared
            // with the caller.
            existing->setValue(existing->getValue() + L"," + filter->getValue());
            return;
        }
    }
    m_filters.push_back(filter);
}

void SyncRule::removeFilter(const std::string& type)
{
    for (auto it = m_filters.begin(); it != m_filters.end(); ++it) {
        if ((*it)->getType() == type) {
            m_filters.erase(it);
            // The iterator is invalid after the erase, so the loop must end here.
            return;
        }
    }
}

} // namespace options
} // namespace qx
