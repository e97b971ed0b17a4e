#pragma once
// The state of the online-service prompts: the campaigns not to show again
// and whether the tutorial is still to be shown.

#include "options/ISerializable.h"

#include <list>
#include <string>

namespace qx {
namespace options {

class Marketing : public ISerializable {
public:
    Marketing();
    ~Marketing() override;

    // The blacklist from the non-empty "campaign" texts under "blacklist"
    // (duplicates kept); the tutorial flag from "tutorial", true when absent.
    void load(const TiXmlElement& element) override;
    void save(TiXmlElement& element) const override;

    bool isCampaignIdBlackListed(const std::string& id) const;
    // Appends the identifier (trimmed) unless it is already listed; one that
    // is not valid Unicode text is refused (std::invalid_argument), as load
    // refuses it.
    void addBlackListedCampaignId(const std::string& id);
    const std::list<std::string>& getBlackList() const;
    bool getShowTutorial() const;
    void setShowTutorial(bool show);

private:
    std::list<std::string> m_blacklist;
    bool m_showTutorial = true;
};

} // namespace options
} // namespace qx
