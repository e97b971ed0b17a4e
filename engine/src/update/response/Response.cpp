/*
 * Splits the answer element into plain texts, a list of campaigns and the repeated request values.
 * load looks up the direct children by name and hands the nested elements to Campaign and Check,
 * which read themselves.
 */
#include "update/response/Response.h"

#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace update {
namespace response {

Response::Response() = default;

Response::~Response() = default;

// The element is used without a test and must not be null. An absent optional part leaves its
// texts untouched, which on a new object means empty.
void Response::load(const TiXmlElement* response)
{
    using tools::TiXmlTools;
    if (const TiXmlElement* error = response->FirstChildElement("error")) {
        errorCode_ = TiXmlTools::GetElementSimpleElementValue(error, "errorCode", std::wstring(), true);
        errorText_ = TiXmlTools::GetElementSimpleElementValue(error, "errorText", std::wstring(), true);
    }
    if (const TiXmlElement* update = response->FirstChildElement("update"))
        urlUpdate_ = TiXmlTools::GetElementSimpleElementValue(update, "urlUpdate", std::wstring(), true);
    if (const TiXmlElement* welcome = response->FirstChildElement("welcomePage"))
        urlWelcomePage_ =
            TiXmlTools::GetElementSimpleElementValue(welcome, "urlWelcomePage", std::wstring(), true);
    if (const TiXmlElement* service = response->FirstChildElement("onlineService"))
        onlineProvider_ = TiXmlTools::GetElementSimpleElementValue(service, "provider", std::wstring(), true);

    campaigns_.clear();
    if (const TiXmlElement* marketing = response->FirstChildElement("marketing")) {
        for (const TiXmlElement* campain = marketing->FirstChildElement("campain"); campain;
             campain = campain->NextSiblingElement("campain")) {
            // The list holds pointers, so each element needs an object of its own.
            auto campaign = std::make_shared<Campaign>();
            campaign->load(campain);
            campaigns_.push_back(campaign);
        }
    }

    // Created even when the element is absent, so getCheck gives a usable object after load.
    check_ = std::make_shared<Check>();
    if (const TiXmlElement* check = response->FirstChildElement("check"))
        check_->load(check);
}

} // namespace response
} // namespace update
} // namespace qx
