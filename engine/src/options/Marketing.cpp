/*
 * Keeps a list of campaign identifiers and one flag, and moves both between memory and XML.
 * Identifiers pass through OptionText::accept before they are stored, whether they come from a
 * document or from a caller, so the list holds trimmed text. Loading resets both parts first, so
 * nothing from an earlier load survives.
 */
#include "options/Marketing.h"

#include "options/OptionText.h"
#include "tools/TiXmlTools.h"

#include <algorithm>
#include <tinyxml.h>

namespace qx {
namespace options {

Marketing::Marketing() = default;

Marketing::~Marketing() = default;

void Marketing::load(const TiXmlElement& element)
{
    m_blacklist.clear();
    if (const TiXmlElement* blacklist = element.FirstChildElement("blacklist")) {
        for (const TiXmlElement* campaign = blacklist->FirstChildElement("campaign"); campaign;
             campaign = campaign->NextSiblingElement("campaign")) {
            // A refused text throws from here and leaves the list partly read; Options::load reads
            // into a new Marketing, so its current one is not touched.
            std::string id = OptionText::accept(
                tools::TiXmlTools::GetElementSimpleValue(campaign, std::string()), "campaign");
            // Tested after trimming, so a text of blanks alone is dropped as well.
            if (!id.empty()) {
                m_blacklist.push_back(id);
            }
        }
    }
    m_showTutorial = true;
    if (const TiXmlElement* tutorial = element.FirstChildElement("tutorial")) {
        m_showTutorial = tools::TiXmlTools::GetElementAttribute(tutorial, "show", true);
    }
}

void Marketing::save(TiXmlElement& element) const
{
    TiXmlElement* blacklist = tools::TiXmlTools::AddChildElement(&element, "blacklist");
    for (const std::string& id : m_blacklist) {
        tools::TiXmlTools::AddElementSimpleElementValue(blacklist, "campaign", id);
    }
    tools::TiXmlTools::SetElementAttribute(tools::TiXmlTools::AddChildElement(&element, "tutorial"), "show",
                                           m_showTutorial);
}

bool Marketing::isCampaignIdBlackListed(const std::string& id) const
{
    // Compares exactly and does not trim the argument: " a" is not found when "a" is listed.
    return std::find(m_blacklist.begin(), m_blacklist.end(), id) != m_blacklist.end();
}

void Marketing::addBlackListedCampaignId(const std::string& id)
{
    // Trimmed before the lookup, so " a " is recognised as the listed "a" and not added twice.
    const std::string accepted = OptionText::accept(id, "campaign");
    if (!isCampaignIdBlackListed(accepted)) {
        m_blacklist.push_back(accepted);
    }
}

const std::list<std::string>& Marketing::getBlackList() const
{
    return m_blacklist;
}

bool Marketing::getShowTutorial() const
{
    return m_showTutorial;
}

void Marketing::setShowTutorial(bool show)
{
    m_showTutorial = show;
}

} // namespace options
} // namespace qx
