// unity-build: off (a source of its own, so that the batches of the others stay as they were)
#include "events/EventsText.h"

#include "dbg/Log.h"
#include "events/EventWriter.h"
#include "events/IEvent.h"
#include "tools/ConvertUTF.h"
#include "tools/Strings.h"

#include <stdexcept>

namespace qx {
namespace events {

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
const wchar_t kHead[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events>\n";
const wchar_t kEmpty[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events />\n";

void writeEvent(const IEvent& event, EventWriter& writer)
{
    writer.open("event");
    event.write(writer);
    writer.close();
    if (!writer.finished())
        throw std::logic_error("an element left open");
}

// Appends the UTF-8 text widened; false (with nothing appended) when it is
// not UTF-8.
bool appendWide(const std::string& text, std::wstring& out)
{
    const std::size_t at = out.size();
    out.resize(at + text.size());
    const QxUTF8* source = reinterpret_cast<const QxUTF8*>(text.data());
    wchar_t* target = &out[at];
    if (tools::convertUTF8ToWide(&source, source + text.size(), &target, &out[at] + text.size(),
                                 strictConversion) != conversionOK) {
        out.resize(at);
        return false;
    }
    out.resize(static_cast<std::size_t>(target - out.data()));
    return true;
}

} // namespace

std::wstring eventsText(const std::list<std::shared_ptr<IEvent>>& events, dbg::Log& log)
{
    std::wstring answer(kHead);
    const std::size_t empty = answer.size();
    std::string text;
    EventWriter writer(text, 1);
    for (const std::shared_ptr<IEvent>& event : events) {
        text.clear();
        try {
            writeEvent(*event, writer);
        } catch (const std::exception& e) {
            writer.rewind(0);
            log << "event " << event->getType() << " left out: " << e.what();
            continue;
        } catch (...) {
            writer.rewind(0);
            log << "event " << event->getType() << " left out";
            continue;
        }
        if (!appendWide(text, answer)) {
            log << "event " << event->getType() << " left out: its text is not UTF-8";
            continue;
        }
    }
    if (answer.size() == empty)
        return kEmpty;
    answer += L"</events>\n";
    return answer;
}

std::wstring eventText(const IEvent& event)
{
    std::string text(kDeclaration);
    EventWriter writer(text, 0);
    writeEvent(event, writer);
    return tools::widen(text);
}

} // namespace events
} // namespace qx
