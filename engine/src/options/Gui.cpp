#include "options/Gui.h"

#include "options/XmlForm.h"

#include <tinyxml.h>

namespace qx {
namespace options {

Gui::Gui() = default;

Gui::~Gui() = default;

void Gui::load(const TiXmlElement& element)
{
    m_warnBeforeDeletion = XmlForm::getFlag(element, "warnBeforeDeletion", false);
    m_autoCheckForUpdate = XmlForm::getFlag(element, "autoCheckForUpdate", true);
    m_language = XmlForm::getAttribute(element, "language", "EN");
    m_productVersion = XmlForm::getAttribute(element, "version", "0.0.0000");
}

void Gui::save(TiXmlElement& element) const
{
    XmlForm::setFlag(element, "warnBeforeDeletion", m_warnBeforeDeletion);
    XmlForm::setFlag(element, "autoCheckForUpdate", m_autoCheckForUpdate);
    element.SetAttribute("language", m_language);
    element.SetAttribute("version", m_productVersion);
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
    m_language = language;
}

std::string Gui::getProductVersion() const
{
    return m_productVersion;
}

void Gui::setProductVersion(const std::string& version)
{
    m_productVersion = version;
}

} // namespace options
} // namespace qx
