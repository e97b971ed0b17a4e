#pragma once
// One marketing campaign of the update service's answer: an element
// "campain" of "marketing", with the attribute "langCampain" and the children
// "idCampain", "urlCampain" and "titleCampain". Texts are trimmed; missing
// parts are empty.
//
// Threads: filled once by load, then only read.

#include <string>

class TiXmlElement;

namespace qx {
namespace update {
namespace response {

class Campaign {
  public:
    Campaign();
    virtual ~Campaign();

    virtual void load(const TiXmlElement* campain);

    const std::string& getLangCampaign() const { return language_; }
    const std::wstring& getIdCampaign() const { return id_; }
    const std::wstring& getUrlCampaign() const { return url_; }
    const std::wstring& getTitleCampaign() const { return title_; }

  private:
    std::string language_; // UTF-8
    std::wstring id_;
    std::wstring url_;
    std::wstring title_;
};

} // namespace response
} // namespace update
} // namespace qx
