/*
 * Builds the events that tell the GUI how an update download goes, and writes them out as XML. A
 * constructor passes its class's TYPE to BasicEvent and stores its arguments in const members, so
 * an event doesn't change after it is made. The save overrides run BasicEvent::save first and then
 * append their own children to the same element. The free functions saveProgress and saveError
 * hold the shared layouts, so other code can write the same children without using these classes.
 */
#include "update/DownloadEvents.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace update {

using tools::TiXmlTools;

// These are pointers to string literals, set before any dynamic initialization runs, so an event
// made by another file's static object already finds its TYPE.
const char* const DownloadBeginEvent::TYPE = "update_download_begin";
const char* const DownloadInfoEvent::TYPE = "update_download_info";
const char* const DownloadEndEvent::TYPE = "update_download_end";
const char* const DownloadErrorEvent::TYPE = "update_download_error";
const char* const DownloadStoppedEvent::TYPE = "update_download_stopped";
const char* const NoNeededDownloadEvent::TYPE = "update_proposeinstall";

// Adds the five children in this fixed order and without conditions: a percent of 0 or an unknown
// timeleft of 4294967295 is handed on like any other number.
void saveProgress(TiXmlElement& element, std::uint32_t size, std::uint32_t downloaded, std::uint32_t percent,
                  std::uint32_t rate, std::uint32_t timeleft)
{
    TiXmlTools::AddElementSimpleElementValue(&element, "size", size);
    TiXmlTools::AddElementSimpleElementValue(&element, "downloaded", downloaded);
    TiXmlTools::AddElementSimpleElementValue(&element, "percent", percent);
    TiXmlTools::AddElementSimpleElementValue(&element, "rate", rate);
    TiXmlTools::AddElementSimpleElementValue(&element, "timeleft", timeleft);
}

void saveError(TiXmlElement& element, const std::wstring& code, const std::wstring& message)
{
    // The message becomes the new child's text; the returned pointer is needed to put the code on
    // that child and not on the event's own element.
    TiXmlElement* error = TiXmlTools::AddElementSimpleElementValue(&element, "error", message);
    TiXmlTools::SetElementAttribute(error, "code", code);
}

DownloadBeginEvent::DownloadBeginEvent(std::uint32_t size) : BasicEvent(TYPE), size_(size) {}

void DownloadBeginEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "size", size_);
}

DownloadInfoEvent::DownloadInfoEvent(std::uint32_t size, std::uint32_t downloaded, std::uint32_t percent,
                                     std::uint32_t rate, std::uint32_t timeleft)
    : BasicEvent(TYPE), size_(size), downloaded_(downloaded), percent_(percent), rate_(rate),
      timeleft_(timeleft)
{
}

void DownloadInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    saveProgress(element, size_, downloaded_, percent_, rate_, timeleft_);
}

DownloadEndEvent::DownloadEndEvent(const std::wstring& file) : BasicEvent(TYPE), file_(file) {}

void DownloadEndEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "filepath", file_);
}

DownloadErrorEvent::DownloadErrorEvent(const std::wstring& code, const std::wstring& message)
    : BasicEvent(TYPE), code_(code), message_(message)
{
}

void DownloadErrorEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    saveError(element, code_, message_);
}

// Has no save override because it carries no data, so BasicEvent::save writes the whole event.
DownloadStoppedEvent::DownloadStoppedEvent() : BasicEvent(TYPE) {}

// The TYPE sent here is "update_proposeinstall", which does not follow the class name; a receiver
// has to compare with that text.
NoNeededDownloadEvent::NoNeededDownloadEvent(const std::wstring& file) : BasicEvent(TYPE), file_(file) {}

void NoNeededDownloadEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "filepath", file_);
}

} // namespace update
} // namespace qx
