#pragma once
// What the online tests share: the outcome of a call as one text, events as
// XML text, and the percent-decoding of an address's values.

#include "actions/ActionTestSupport.h" // xmlOf, waitUntil
#include "events/EventQueue.h"
#include "events/IEvent.h"
#include "online/OnlineBackupException.h"
#include "orbeli/BrivekRawDriverException.h"
#include "tools/FileException.h"
#include "tools/SerializableException.h"

#include <boost/lexical_cast.hpp>
#include <tinyxml.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {
namespace test {

// "ok", or the kind of exception and its text:
//   "online <code>: <message>"    OnlineBackupException (message without the code line)
//   "storage: <what>"             BrivekRawDriverException
//   "file <code>: <what>"         FileException
//   "engine <code>: <what>"       another SerializableException
//   "invalid: <what>", "range: <what>", "conversion", "runtime: <what>", "logic: <what>"
inline std::string outcomeOf(const std::function<void()>& step)
{
    try {
        step();
        return "ok";
    } catch (const online::OnlineBackupException& e) {
        const std::string what = e.what();
        return "online " + std::to_string(e.getErrorCode()) + ": " + what.substr(0, what.find('\n'));
    } catch (const orbeli::BrivekRawDriverException& e) {
        return std::string("storage: ") + e.what();
    } catch (const tools::FileException& e) {
        const std::string what = e.what();
        return "file " + std::to_string(e.getErrorCode()) + ": " + what.substr(0, what.find('\n'));
    } catch (const tools::SerializableException& e) {
        return "engine " + std::to_string(e.getErrorCode()) + ": " + e.what();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid: ") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("range: ") + e.what();
    } catch (const boost::bad_lexical_cast&) {
        return "conversion";
    } catch (const std::runtime_error& e) {
        return std::string("runtime: ") + e.what();
    } catch (const std::logic_error& e) {
        return std::string("logic: ") + e.what();
    }
}

// Every event held by the queue, oldest first, as XML (the queue is emptied).
inline std::vector<std::string> drained(events::EventQueue& queue)
{
    std::vector<std::string> texts;
    while (const events::EventQueue::EventPtr event = queue.pop())
        texts.push_back(xmlOf(*event));
    return texts;
}

// How far the process's peak resident memory rose above its resident memory
// at the start while `work` ran, in bytes (the peak is reset first).
inline long long peakMemoryGrowth(const std::function<void()>& work)
{
    const auto kilobytes = [](const std::string& field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, field.size(), field) == 0)
                return std::stoll(line.substr(field.size()));
        return -1LL;
    };
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5"; // the peak becomes the resident size
    }
    const long long before = kilobytes("VmRSS:");
    work();
    return (kilobytes("VmHWM:") - before) * 1024;
}

// The type words of the events held by the queue, oldest first (emptied).
inline std::vector<std::string> typesOf(events::EventQueue& queue)
{
    std::vector<std::string> types;
    while (const events::EventQueue::EventPtr event = queue.pop())
        types.push_back(event->getType());
    return types;
}

// "%2F" and the like back to their bytes; "+" stays "+".
inline std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The decoded value of the first "name=" pair of an address (after "?" or
// "&"), or "" when absent.
inline std::string addressValue(const std::string& address, const std::string& name)
{
    for (std::size_t at = address.find(name + "="); at != std::string::npos;
         at = address.find(name + "=", at + 1)) {
        if (at == 0 || (address[at - 1] != '&' && address[at - 1] != '?'))
            continue;
        const std::size_t start = at + name.size() + 1;
        const std::size_t end = address.find('&', start);
        return percentDecoded(address.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return std::string();
}

} // namespace test
} // namespace qx
