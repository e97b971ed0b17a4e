#include "options/TargetCollection.h"

#include "tools/TiXmlTools.h"

#include <algorithm>
#include <set>
#include <tinyxml.h>
#include <vector>

namespace qx {
namespace options {

namespace {

// The place of a URI for Target::contains: the empty URI contains every
// URI and is a place of its own; any other URI is its text with a final
// "/". A target contains a URI exactly when the URI's place begins with the
// target's place, so the places of a URI's containers are prefixes of its
// own: sorted by place, every target follows all that contain it.
std::wstring placeOf(const std::wstring& uri)
{
    return (uri.empty() || uri.back() == L'/') ? uri : uri + L'/';
}

bool isWithin(const std::wstring& place, const std::wstring& outer)
{
    return place.compare(0, outer.size(), outer) == 0;
}

} // namespace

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
    // The collection that including and excluding the targets one by one,
    // in ascending URI order, would give, made in one pass. Of the targets
    // of one place the last added decides the place's verdict (each one
    // gives its flag to those before it); the place keeps a target only when
    // that verdict differs from the one its containers give, and the target
    // kept is the first of the final run that has that flag.
    struct Read {
        std::wstring place;
        std::wstring uri;
        bool include;
        std::size_t order;
    };
    std::vector<Read> read;
    for (const TiXmlElement* child = element.FirstChildElement("target"); child;
         child = child->NextSiblingElement("target")) {
        Target target(L"", true);
        target.load(*child);
        read.push_back(Read{placeOf(target.getUri()), target.getUri(), target.isInclude(), read.size()});
    }
    // The order of adding: ascending URI, of equal URIs the later in the
    // document first; grouped by place.
    std::sort(read.begin(), read.end(), [](const Read& a, const Read& b) {
        if (a.place != b.place) {
            return a.place < b.place;
        }
        if (a.uri != b.uri) {
            return a.uri < b.uri;
        }
        return a.order > b.order;
    });
    std::vector<std::pair<std::wstring, bool>> containers; // place, verdict
    std::vector<std::shared_ptr<Target>> kept;
    for (std::size_t i = 0; i < read.size();) {
        std::size_t end = i + 1;
        while (end < read.size() && read[end].place == read[i].place) {
            ++end;
        }
        while (!containers.empty() && !isWithin(read[i].place, containers.back().first)) {
            containers.pop_back();
        }
        const bool inherited = !containers.empty() && containers.back().second;
        const bool verdict = read[end - 1].include;
        if (verdict != inherited) {
            std::size_t first = end - 1;
            while (first > i && read[first - 1].include == verdict) {
                --first;
            }
            kept.push_back(std::make_shared<Target>(read[first].uri, verdict));
        }
        containers.emplace_back(read[i].place, verdict);
        i = end;
    }
    std::sort(kept.begin(), kept.end(), TargetSorter());
    m_targets.assign(kept.begin(), kept.end());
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

void TargetCollection::includeUris(const std::vector<std::wstring>& uris)
{
    if (uris.empty()) {
        return;
    }
    // Each inclusion gives its flag to the targets it contains (as doAdd):
    // a target is contained by the URIs whose places are prefixes of its own
    // place ending at a "/", or by the empty URI.
    std::set<std::wstring> places;
    for (const std::wstring& uri : uris) {
        places.insert(placeOf(uri));
    }
    const bool everything = places.count(std::wstring()) != 0;
    for (const auto& existing : m_targets) {
        const std::wstring place = placeOf(existing->getUri());
        bool contained = everything;
        for (std::size_t slash = place.find(L'/'); !contained && slash != std::wstring::npos;
             slash = place.find(L'/', slash + 1)) {
            contained = places.count(place.substr(0, slash + 1)) != 0;
        }
        if (contained) {
            existing->setInclude(true);
        }
    }
    for (const std::wstring& uri : uris) {
        m_targets.push_back(std::make_shared<Target>(uri, true));
    }
    m_targets.sort(TargetSorter()); // stable: of equal URIs the later added stays later
    clean();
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
    // Rebuilds the list from ancestors to descendants, keeping a target only
    // when the targets kept at or above it do not already give its verdict.
    // Walked by place (containers first, see placeOf) rather than by URI,
    // which decides the same, with a stack of the containing places.
    struct Item {
        std::wstring place;
        std::shared_ptr<Target> target;
        std::size_t position;
    };
    std::vector<Item> items;
    items.reserve(m_targets.size());
    for (const auto& target : m_targets) {
        items.push_back(Item{placeOf(target->getUri()), target, items.size()});
    }
    // Within a place: ascending URI, and of equal URIs the later in the list
    // first, as a walk of the sorted list from its end meets them.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.place != b.place) {
            return a.place < b.place;
        }
        if (a.target->getUri() != b.target->getUri()) {
            return a.target->getUri() < b.target->getUri();
        }
        return a.position > b.position;
    });
    struct Place {
        std::wstring place;
        bool inherited;
        std::vector<std::shared_ptr<Target>> kept;
        bool verdict() const { return kept.empty() ? inherited : kept.back()->isInclude(); }
    };
    std::vector<Place> containers;
    Targets rebuilt;
    for (const Item& item : items) {
        while (!containers.empty() && !isWithin(item.place, containers.back().place)) {
            containers.pop_back();
        }
        if (containers.empty() || containers.back().place != item.place) {
            const bool inherited = !containers.empty() && containers.back().verdict();
            containers.push_back(Place{item.place, inherited, {}});
        }
        Place& place = containers.back();
        const bool include = item.target->isInclude();
        if (include != place.verdict()) {
            // As doAdd: the new target gives its flag to those of its place.
            for (const auto& kept : place.kept) {
                kept->setInclude(include);
            }
            auto fresh = std::make_shared<Target>(item.target->getUri(), include);
            place.kept.push_back(fresh);
            rebuilt.push_back(fresh);
        }
    }
    rebuilt.sort(TargetSorter()); // stable: equal URIs keep the order they were kept in
    m_targets.swap(rebuilt);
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

bool TargetCollection::decidesEntriesAsFolder(const std::wstring& folderUri) const
{
    if (folderUri.empty() || folderUri.back() == L'/')
        return false;
    // A target contains an entry when its URI with a final "/" begins the
    // entry's: short of the entry's own (a target that begins with the
    // folder's URI and "/"), that is a target that contains the folder.
    // So both meet the same targets in the same order.
    for (const auto& target : m_targets) {
        const std::wstring& uri = target->getUri();
        if (uri.size() > folderUri.size() && uri[folderUri.size()] == L'/' &&
            uri.compare(0, folderUri.size(), folderUri) == 0)
            return false;
    }
    return true;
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
