#pragma once
// The interface settings of a profile: the element "gui". Language and
// version are kept as a load would read them back (OptionText: trimmed;
// text that is not valid Unicode is refused with std::invalid_argument, by
// the setters and by load).

#include "options/ISerializable.h"

#include <string>

namespace qx {
namespace options {

class Gui : public ISerializable {
public:
    Gui();
    ~Gui() override;

    // Absent attributes give: warnBeforeDeletion false, autoCheckForUpdate
    // true, language "EN", version "0.0.0000".
    void load(const TiXmlElement& element) override;
    void save(TiXmlElement& element) const override;

    bool getWarnBeforeDeletion() const;
    void setWarnBeforeDeletion(bool warn);
    bool getAutoCheckForUpdate() const;
    void setAutoCheckForUpdate(bool check);
    std::string getLanguage() const;
    void setLanguage(const std::string& language);
    std::string getProductVersion() const;
    void setProductVersion(const std::string& version);

private:
    bool m_warnBeforeDeletion = false;
    bool m_autoCheckForUpdate = true;
    std::string m_language;
    std::string m_productVersion;
};

} // namespace options
} // namespace qx
