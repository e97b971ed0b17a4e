#pragma once
// What the desktop store's tests share: a step's outcome as one text.

#include <functional>
#include <stdexcept>
#include <string>

namespace qxtest {

// The exception's kind and text, or "ok".
inline std::string outcomeOf(const std::function<void()>& step)
{
    try {
        step();
        return "ok";
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument|") + e.what();
    } catch (const std::logic_error& e) {
        return std::string("logic_error|") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error|") + e.what();
    }
}

} // namespace qxtest
