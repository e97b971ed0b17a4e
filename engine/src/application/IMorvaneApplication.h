#pragma once
// What the exported functions ask of each of the engine's two application
// objects (the engine facade behind qxBackup_ and the framework application
// behind qxAPP_): set up, start, stop, tear down, and where to deliver events.
// The contract of each operation is AbstractApplication's and its derived
// classes'.

#include "qxBackup.h"

#include <string>

namespace qx {
namespace application {

class IMorvaneApplication {
  public:
    virtual ~IMorvaneApplication() = default;

    virtual void setup(const std::wstring& dataPath, const std::wstring& name, int argc,
                       char** argv) const = 0;
    virtual void start(const std::wstring& dataPath, const std::wstring& productId,
                       const std::wstring& productVersion) = 0;
    virtual void stop() = 0;
    virtual void tearDown() const = 0;
    virtual void setEventCallBack(EventCallBackFn callback, void* userData) const = 0;
};

} // namespace application
} // namespace qx
