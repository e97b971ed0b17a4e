// unity-build: off (a source of its own, so that the batches of the others stay as they were)
#include "events/EventsText.h"

#include "dbg/Log.h"
#include "events/EventWriter.h"
#include "events/IEvent.h"
#include "tools/ConvertUTF.h"
#include "tools/Strings.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qx {
namespace events {

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
const wchar_t kHead[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events>\n";
const wchar_t kFoot[] = L"</events>\n";
const wchar_t kEmpty[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events />\n";

void writeEvent(const IEvent& event, EventWriter& writer)
{
    writer.open("event");
    event.write(writer);
    writer.close();
    if (!writer.finished())
        throw std::logic_error("an element left open");
}

// Widens the UTF-8 text into target (room for one unit per byte), ASCII by
// itself and the rest by the strict converter; the units written, or -1
// (target's content then undefined) when the text is not UTF-8.
std::ptrdiff_t widenInto(const char* text, std::size_t size, wchar_t* target)
{
    std::size_t i = 0;
    while (i < size && static_cast<unsigned char>(text[i]) < 0x80) {
        target[i] = static_cast<wchar_t>(text[i]);
        ++i;
    }
    if (i == size)
        return static_cast<std::ptrdiff_t>(size);
    const QxUTF8* source = reinterpret_cast<const QxUTF8*>(text + i);
    wchar_t* end = target + i;
    if (tools::convertUTF8ToWide(&source, reinterpret_cast<const QxUTF8*>(text + size), &end, target + size,
                                 strictConversion) != conversionOK)
        return -1;
    return end - target;
}

// The written events of one answer, kept by the thread that answers so that
// each poll reuses the storage of the last; a very large answer's storage
// is given back.
struct Scratch {
    std::string text;
    std::vector<std::pair<std::size_t, const IEvent*>> starts;
    void trim()
    {
        if (text.capacity() > (std::size_t(1) << 20)) {
            std::string().swap(text);
            decltype(starts)().swap(starts);
        }
    }
};

} // namespace

void eventsText(const std::list<std::shared_ptr<IEvent>>& events, dbg::Log& log, std::wstring& into)
{
    thread_local Scratch scratch;
    std::string& text = scratch.text;
    text.clear();
    scratch.starts.clear();
    EventWriter writer(text, 1);
    for (const std::shared_ptr<IEvent>& event : events) {
        const std::size_t start = text.size();
        try {
            writeEvent(*event, writer);
            scratch.starts.emplace_back(start, event.get());
        } catch (const std::exception& e) {
            writer.rewind(start);
            log << "event " << event->getType() << " left out: " << e.what();
        } catch (...) {
            writer.rewind(start);
            log << "event " << event->getType() << " left out";
        }
    }
    const std::size_t head = sizeof kHead / sizeof kHead[0] - 1;
    const std::size_t foot = sizeof kFoot / sizeof kFoot[0] - 1;
    into.resize(head + text.size() + foot);
    std::copy(kHead, kHead + head, &into[0]);
    std::size_t at = head;
    for (std::size_t i = 0; i < scratch.starts.size(); ++i) {
        const std::size_t start = scratch.starts[i].first;
        const std::size_t end = i + 1 < scratch.starts.size() ? scratch.starts[i + 1].first : text.size();
        const std::ptrdiff_t units = widenInto(text.data() + start, end - start, &into[at]);
        if (units < 0) {
            log << "event " << scratch.starts[i].second->getType() << " left out: its text is not UTF-8";
            continue;
        }
        at += static_cast<std::size_t>(units);
    }
    if (at == head) {
        into.assign(kEmpty);
    } else {
        std::copy(kFoot, kFoot + foot, &into[at]);
        into.resize(at + foot);
    }
    scratch.trim();
}

std::wstring eventsText(const std::list<std::shared_ptr<IEvent>>& events, dbg::Log& log)
{
    std::wstring answer;
    eventsText(events, log, answer);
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
