/*
 * Builds the option parts with their defaults, reads and writes them as XML, and manages the list
 * of sync rules. Rules loaded here or made by setSyncRule share the factories kept by the
 * constructor, and load hands the kept branding to each new Engine. Loading replaces the part
 * objects, so a caller that needs the current settings must ask a getter again. Online rules are
 * derived from the local ones by resetOnlineSyncRules, which has to run again before later changes
 * to local rules show in them.
 */
#include "options/Options.h"

#include "options/FilterFactory.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace options {

Options::Options(const std::shared_ptr<ITargetFactory>& targetFactory,
                 const std::shared_ptr<IFilterFactory>& filterFactory,
                 const std::shared_ptr<IHostPropertiesFactory>& hostPropertiesFactory,
                 const std::string& branding)
    : m_mainHost(std::make_shared<HostProperties>()), m_gui(std::make_shared<Gui>()),
      m_engine(std::make_shared<Engine>(branding)), m_hostPropertiesFactory(hostPropertiesFactory),
      m_targetFactory(targetFactory),
      m_filterFactory(filterFactory ? filterFactory : std::make_shared<FilterFactory>()),
      m_marketing(std::make_shared<Marketing>()), m_branding(branding)
{
    // The default properties from the initialiser list stay in use only when no factory is given.
    if (m_hostPropertiesFactory) {
        m_mainHost = m_hostPropertiesFactory->createProperties();
    }
}

Options::~Options() = default;

void Options::load(const TiXmlElement& element)
{
    auto mainHost = std::make_shared<HostProperties>();
    if (const TiXmlElement* child = element.FirstChildElement("mainHost")) {
        mainHost->load(*child);
    }
    auto gui = std::make_shared<Gui>();
    if (const TiXmlElement* child = element.FirstChildElement("gui")) {
        gui->load(*child);
    }
    auto marketing = std::make_shared<Marketing>();
    if (const TiXmlElement* child = element.FirstChildElement("marketing")) {
        marketing->load(*child);
    }
    auto engine = std::make_shared<Engine>(m_branding);
    if (const TiXmlElement* child = element.FirstChildElement("engine")) {
        engine->load(*child);
    }
    SyncRules syncRules;
    if (const TiXmlElement* rules = element.FirstChildElement("syncRules")) {
        for (const TiXmlElement* child = rules->FirstChildElement("syncRule"); child;
             child = child->NextSiblingElement("syncRule")) {
            const SyncRuleType type =
                tools::TiXmlTools::GetElementAttribute(child, "type", "", true) == "MAILER" ? MAILER : FILE;
            // Type and location are provisional, as SyncRule::load reads both attributes again.
            // The targets put in by the factory remain only if the element has no "targets" child.
            auto rule = std::make_shared<SyncRule>(type, m_targetFactory, m_filterFactory, LOCAL);
            rule->load(*child);
            syncRules.push_back(rule);
        }
    }
    // From here on pointers are assigned and a list is swapped, none of which throws, so old and
    // new parts cannot end up mixed. Copies of the former pointers keep the former objects alive,
    // but changes made through them no longer reach these options.
    m_mainHost = mainHost;
    m_gui = gui;
    m_engine = engine;
    m_syncRules.swap(syncRules);
    m_marketing = marketing;
}

void Options::save(TiXmlElement& element) const
{
    // Each part writes into a child of its own, under the name by which load looks it up; the
    // names in both methods must stay equal.
    m_mainHost->save(*tools::TiXmlTools::AddChildElement(&element, "mainHost"));
    m_gui->save(*tools::TiXmlTools::AddChildElement(&element, "gui"));
    m_marketing->save(*tools::TiXmlTools::AddChildElement(&element, "marketing"));
    m_engine->save(*tools::TiXmlTools::AddChildElement(&element, "engine"));
    tools::serialize_shared_ptr_list(m_syncRules, "syncRule",
                                     tools::TiXmlTools::AddChildElement(&element, "syncRules"));
}

const std::shared_ptr<Gui>& Options::getGui()
{
    return m_gui;
}

std::shared_ptr<const Gui> Options::getGui() const
{
    // Converting to a pointer to const makes a new shared_ptr, hence the return by value.
    return m_gui;
}

const std::shared_ptr<Engine>& Options::getEngine()
{
    return m_engine;
}

std::shared_ptr<const Engine> Options::getEngine() const
{
    return m_engine;
}

const std::shared_ptr<Marketing>& Options::getMarketing()
{
    return m_marketing;
}

const std::shared_ptr<HostProperties>& Options::getMainHostProperties() const
{
    return m_mainHost;
}

const std::shared_ptr<IFilterFactory>& Options::getFilterFactory() const
{
    return m_filterFactory;
}

const std::shared_ptr<ITargetFactory>& Options::getTargetFactory() const
{
    return m_targetFactory;
}

Options::SyncRules& Options::getSyncRules()
{
    // Hands out the list itself, so a caller can add or remove rules directly, even a second one
    // of the same type and location.
    return m_syncRules;
}

const Options::SyncRules& Options::getSyncRules() const
{
    return m_syncRules;
}

std::shared_ptr<SyncRule> Options::getSyncRule(SyncRuleType type, SyncRuleLocation location) const
{
    std::shared_ptr<SyncRule> found;
    for (const auto& rule : m_syncRules) {
        if (rule->getType() == type && rule->getLocation() == location) {
            // The walk goes on after a match and a later one overwrites it. With two FILE rules at
            // LOCAL this answers the second, while setSyncRule answers the first.
            found = rule;
        }
    }
    return found;
}

std::shared_ptr<SyncRule> Options::setSyncRule(SyncRuleType type, SyncRuleLocation location)
{
    for (const auto& rule : m_syncRules) {
        if (rule->getType() == type && rule->getLocation() == location) {
            return rule;
        }
    }
    auto rule = std::make_shared<SyncRule>(type, m_targetFactory, m_filterFactory, location);
    m_syncRules.push_back(rule);
    return rule;
}

void Options::setUserFoldersTargetFactory(const std::shared_ptr<ITargetFactory>& factory)
{
    m_userFoldersTargetFactory = factory;
}

void Options::resetOnlineSyncRules()
{
    // May still be empty when neither factory was given; the SyncRule constructor then adds no
    // targets.
    const std::shared_ptr<ITargetFactory> userFolders =
        m_userFoldersTargetFactory ? m_userFoldersTargetFactory : m_targetFactory;
    // New rules are gathered aside: appended to m_syncRules at once, they would be reached by the
    // same loop and erased again as ONLINE.
    SyncRules online;
    for (auto it = m_syncRules.begin(); it != m_syncRules.end();) {
        const std::shared_ptr<SyncRule>& rule = *it;
        if (rule->getLocation() == ONLINE) {
            // The reference rule points into the erased node, so it must not be used after this;
            // erase already gives the next position, so the increment is skipped.
            it = m_syncRules.erase(it);
            continue;
        }
        if (!rule->getTargets().empty()) {
            // The copy has its own targets and filters, so editing the online rule later leaves
            // the local one unchanged.
            auto copy = std::make_shared<SyncRule>(*rule);
            copy->setLocation(ONLINE);
            online.push_back(copy);
        } else {
            // Nothing of the local rule is carried over here, neither its type nor its filters.
            online.push_back(std::make_shared<SyncRule>(FILE, userFolders, m_filterFactory, ONLINE));
        }
        ++it;
    }
    // Local rules keep their order and the new ones follow in the same order: local A, online X,
    // local B becomes A, B, online A, online B.
    m_syncRules.splice(m_syncRules.end(), online);
}

} // namespace options
} // namespace qx
