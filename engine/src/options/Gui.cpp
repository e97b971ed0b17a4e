/*
 * Keeps the interface settings of a profile and copies them to and from the attributes of one XML
 * element. The two flags are stored as given, while language and version go through OptionText
 * both in load and in their setters.
 */
#include "options/Gui.h"

#include "options/OptionText.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace options {

// A new object has empty language and version; "EN" and "0.0.0000" appear only when load finds the
// attributes absent.
Gui::Gui() = default;

Gui::~Gui() = default;

void Gui::load(const TiXmlElement& element)
{
    m_warnBeforeDeletion = tools::TiXmlTools::GetElementAttribute(&element, "warnBeforeDeletion", false);
    m_autoCheckForUpdate = tools::TiXmlTools::GetElementAttribute(&element, "autoCheckForUpdate", true);
    // The flags are already replaced at this point, so a refused language or version leaves the
    // object partly loaded.
    m_language =
        OptionText::accept(tools::TiXmlTools::GetElementAttribute(&element, "language", "EN"), "language");
    m_productVersion = OptionText::accept(
        tools::TiXmlTools::GetElementAttribute(&element, "version", "0.0.0000"), "version");
}

void Gui::save(TiXmlElement& element) const
{
    tools::TiXmlTools::SetElementAttribute(&element, "warnBeforeDeletion", m_warnBeforeDeletion);
    tools::TiXmlTools::SetElementAttribute(&element, "autoCheckForUpdate", m_autoCheckForUpdate);
    tools::TiXmlTools::SetElementAttribute(&element, "language", m_language);
    tools::TiXmlTools::SetElementAttribute(&element, "version", m_productVersion);
}

bool Gui::getWarnBeforeDeletion() const
{
    return m_warnBeforeDeletion;
}

void Gui::setWarnBeforeDeletion(bool warn)
{
    m_warnBeforeDeletion = warn;
}

bool Gui::getAutoCheckForUpdate() const
{
    return m_autoCheckForUpdate;
}

void Gui::setAutoCheckForUpdate(bool check)
{
    m_autoCheckForUpdate = check;
}

std::string Gui::getLanguage() const
{
    return m_language;
}

void Gui::setLanguage(const std::string& language)
{
    // A refused text throws before the assignment, and the previous language stays.
    m_language = OptionText::accept(language, "language");
}

std::string Gui::getProductVersion() const
{
    return m_productVersion;
}

void Gui::setProductVersion(const std::string& version)
{
    m_productVersion = OptionText::accept(version, "version");
}

} // namespace options
} // namespace qx
