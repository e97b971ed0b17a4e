#pragma once
// What the online tests share: the outcome of a call as one text, and the
// clients made the way the application makes them.

#include "online/OnlineBackupException.h"
#include "orbeli/BrivekRawDriverException.h"
#include "tools/FileException.h"
#include "tools/SerializableException.h"

#include <boost/lexical_cast.hpp>

#include <functional>
#include <stdexcept>
#include <string>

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

} // namespace test
} // namespace qx
