/*
 * Defines how the results of an update check are built and written as XML. Each concrete event
 * hands its own TYPE to CheckEvent, which passes it to BasicEvent, and stores its values in const
 * members. Each save first calls the base version and then adds its own attributes and children to
 * the same element, so a reader picks the layout by type.
 */
#include "update/CheckEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace update {

using tools::TiXmlTools;

// These strings identify the saved events, so changing one changes the XML that readers must
// recognise. They are constant-initialized and thus usable even by constructors of static objects
// elsewhere.
const char* const CheckUpdateEvent::TYPE = "update_check";
const char* const CheckUpdateErrorEvent::TYPE = "update_check_error";
const char* const MarketingCampaignCheckEvent::TYPE = "marketing_campaign_check";
const char* const UpdateOnlineProviderEvent::TYPE = "online_provider";

CheckEvent::CheckEvent(const std::string& type) : BasicEvent(type) {}

CheckEvent::~CheckEvent() = default;

// TYPE here is this class's own constant; inside each event class the unqualified name hides none
// of the siblings' values, as CheckEvent declares no TYPE.
CheckUpdateEvent::CheckUpdateEvent(bool newVersion, const std::wstring& product, const std::wstring& version,
                                   const std::wstring& onlineProvider)
    : CheckEvent(TYPE), newVersion_(newVersion), product_(product), version_(version),
      onlineProvider_(onlineProvider)
{
}

// The flag becomes an attribute while the texts become children, and all three children are
// requested even when their strings are empty.
void CheckUpdateEvent::save(TiXmlElement& element) const
{
    CheckEvent::save(element);
    TiXmlTools::SetElementAttribute(&element, "newVersion", newVersion_);
    TiXmlTools::AddElementSimpleElementValue(&element, "product", product_);
    TiXmlTools::AddElementSimpleElementValue(&element, "version", version_);
    TiXmlTools::AddElementSimpleElementValue(&element, "onlineProvider", onlineProvider_);
}

CheckUpdateErrorEvent::CheckUpdateErrorEvent(const std::wstring& code, const std::wstring& message)
    : CheckEvent(TYPE), code_(code), message_(message)
{
}

void CheckUpdateErrorEvent::save(TiXmlElement& element) const
{
    CheckEvent::save(element);
    // The returned child is needed because the code belongs on "error" itself, not on the event's
    // element.
    TiXmlElement* error = TiXmlTools::AddElementSimpleElementValue(&element, "error", message_);
    TiXmlTools::SetElementAttribute(error, "code", code_);
}

MarketingCampaignCheckEvent::MarketingCampaignCheckEvent(const std::wstring& id, const std::wstring& title,
                                                         const std::string& language, const std::wstring& url)
    : CheckEvent(TYPE), id_(id), title_(title), language_(language), url_(url)
{
}

void MarketingCampaignCheckEvent::save(TiXmlElement& element) const
{
    CheckEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "id", id_);
    TiXmlTools::AddElementSimpleElementValue(&element, "title", title_);
    // The language is a narrow string unlike its wide neighbours, so it must already be UTF-8 when
    // the event is made.
    TiXmlTools::AddElementSimpleElementValue(&element, "language", language_);
    TiXmlTools::AddElementSimpleElementValue(&element, "url", url_);
}

UpdateOnlineProviderEvent::UpdateOnlineProviderEvent(const std::wstring& onlineProvider)
    : CheckEvent(TYPE), onlineProvider_(onlineProvider)
{
}

void UpdateOnlineProviderEvent::save(TiXmlElement& element) const
{
    CheckEvent::save(element);
    // Uses the same child name as CheckUpdateEvent; the event's type tells the two apart.
    TiXmlTools::AddElementSimpleElementValue(&element, "onlineProvider", onlineProvider_);
}

} // namespace update
} // namespace qx
