#include "options/TargetCollection.h"

#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace options {

bool TargetSorter::operator()(const std::shared_ptr<Target>& a, const std::shared_ptr<Target>& b) const
{
    return a->getUri() > b->getUri();
}

TargetCollection::TargetCollection() = default;

TargetCollection::TargetCollection(const TargetCollection& other)
{
    for (const auto& target : other.m_targets) {
        m_targets.push_back(std::make_shared<Target>(*target));
    }
}

TargetCollection::~TargetCollection() = default;

void TargetCollection::load(const TiXmlElement& element)
{
    clear();
    Targets read;
    for (const TiXmlElement* child = element.FirstChildElement("target"); child;
         child = child->NextSiblingElement("target")) {
        auto target = std::make_shared<Target>(L"", true);
        target->load(*child);
        read.push_back(target);
    }
    read.sort(TargetSorter());
    for (auto it = read.rbegin(); it != read.rend(); ++it) {
        if ((*it)->isInclude()) {
            includeUri((*it)->getUri());
        } else {
            excludeUri((*it)->getUri());
        }
    }
}

void TargetCollection::save(TiXmlElement& element) const
{
    Targets ascending(m_targets.rbegin(), m_targets.rend());
    tools::serialize_shared_ptr_list(ascending, "target", &element);
}

void TargetCollection::clear()
{
    m_targets.clear();
}

void TargetCollection::add(const Target& target)
{
    doAdd(target);
    clean();
}

void TargetCollection::includeUri(const std::wstring& uri)
{
    add(Target(uri, true));
}

void TargetCollection::excludeUri(const std::wstring& uri)
{
    add(Target(uri, false));
}

void TargetCollection::doAdd(const Target& target)
{
    for (const auto& existing : m_targets) {
        if (target.contains(existing->getUri())) {
            existing->setInclude(target.isInclude());
        }
    }
    m_targets.push_back(std::make_shared<Target>(target.getUri(), target.isInclude()));
    m_targets.sort(TargetSorter()); // std::list::sort is stable
}

void TargetCollection::clean()
{
    Targets previous;
    previous.swap(m_targets);
    // Ancestors first: a target is kept only when the ones kept above it do
    // not already give its verdict.
    for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
        if (isUriIncluded((*it)->getUri()) != (*it)->isInclude()) {
            doAdd(**it);
        }
    }
}

bool TargetCollection::isUriIncluded(const std::wstring& uri) const
{
    for (const auto& target : m_targets) {
        if (target->contains(uri)) {
            return target->isInclude();
        }
    }
    return false;
}

bool TargetCollection::hasChildren(const std::wstring& uri, bool include) const
{
    const Target below(uri, true);
    for (const auto& target : m_targets) {
        if (target->isInclude() == include && target->getUri() != uri && below.contains(target->getUri())) {
            return true;
        }
    }
    return false;
}

bool TargetCollection::hasChildrenUriIncluded(const std::wstring& uri) const
{
    return hasChildren(uri, true);
}

bool TargetCollection::hasChildrenUriExcluded(const std::wstring& uri) const
{
    return hasChildren(uri, false);
}

const TargetCollection::Targets& TargetCollection::getTargets() const
{
    return m_targets;
}

TargetCollection::Targets TargetCollection::selected(bool include) const
{
    Targets result;
    for (const auto& target : m_targets) {
        if (target->isInclude() == include) {
            result.push_back(target);
        }
    }
    return result;
}

TargetCollection::Targets TargetCollection::getIncludedTargets() const
{
    return selected(true);
}

TargetCollection::Targets TargetCollection::getExcludedTargets() const
{
    return selected(false);
}

} // namespace options
} // namespace qx
