#pragma once
// The backup options of a profile, read from and written into the element
// "options" of the profile file: the main host's properties, the interface
// settings, the prompt state, the engine settings and the sync rules. The
// getters hand out the live shared objects.
// Not thread-safe: the profile store owns the options and changes them on
// one thread; a worker gets copies of the rules it needs.

#include "options/Engine.h"
#include "options/Gui.h"
#include "options/HostProperties.h"
#include "options/IFilterFactory.h"
#include "options/IHostPropertiesFactory.h"
#include "options/ISerializable.h"
#include "options/ITargetFactory.h"
#include "options/Marketing.h"
#include "options/SyncRule.h"

#include <list>
#include <memory>
#include <string>

namespace qx {
namespace options {

class Options : public ISerializable {
public:
    typedef std::list<std::shared_ptr<SyncRule>> SyncRules;

    // New settings and no rule; the main host's properties come from the
    // host-properties factory when one is given. The branding name of the
    // edition decides the file verification of a document that does not
    // state it (see Engine); it is required, so that no caller of the
    // verifying edition can lose verification by forgetting it.
    Options(const std::shared_ptr<ITargetFactory>& targetFactory,
            const std::shared_ptr<IFilterFactory>& filterFactory,
            const std::shared_ptr<IHostPropertiesFactory>& hostPropertiesFactory,
            const std::string& branding);
    ~Options() override;

    // All or nothing: everything is read into new objects first, and only
    // when all of it was read are they put in place. A bad integer throws
    // std::invalid_argument naming the attribute and leaves these options
    // as they were. Rules start with the target factory's targets.
    void load(const TiXmlElement& element) override;
    void save(TiXmlElement& element) const override;

    const std::shared_ptr<Gui>& getGui();
    std::shared_ptr<const Gui> getGui() const;
    const std::shared_ptr<Engine>& getEngine();
    std::shared_ptr<const Engine> getEngine() const;
    const std::shared_ptr<Marketing>& getMarketing();
    const std::shared_ptr<HostProperties>& getMainHostProperties() const;
    const std::shared_ptr<IFilterFactory>& getFilterFactory() const;
    const std::shared_ptr<ITargetFactory>& getTargetFactory() const;
    SyncRules& getSyncRules();
    const SyncRules& getSyncRules() const;

    // The last rule of that type and location, or an empty pointer.
    std::shared_ptr<SyncRule> getSyncRule(SyncRuleType type, SyncRuleLocation location) const;
    // The first rule of that type and location, made and appended (with
    // the target factory's targets) when there is none.
    std::shared_ptr<SyncRule> setSyncRule(SyncRuleType type, SyncRuleLocation location);

    // The factory of the user's folders, the targets of an online rule made
    // for a local rule without targets. Until one is set, the options'
    // target factory stands in.
    void setUserFoldersTargetFactory(const std::shared_ptr<ITargetFactory>& factory);
    // Replaces the online rules by one per local rule: a copy of it when it
    // has targets, else a FILE rule over the user's folders.
    void resetOnlineSyncRules();

private:
    std::shared_ptr<HostProperties> m_mainHost;
    std::shared_ptr<Gui> m_gui;
    std::shared_ptr<Engine> m_engine;
    SyncRules m_syncRules;
    std::shared_ptr<IHostPropertiesFactory> m_hostPropertiesFactory;
    std::shared_ptr<ITargetFactory> m_targetFactory;
    std::shared_ptr<IFilterFactory> m_filterFactory;
    std::shared_ptr<Marketing> m_marketing;
    std::shared_ptr<ITargetFactory> m_userFoldersTargetFactory;
    std::string m_branding;
};

} // namespace options
} // namespace qx
