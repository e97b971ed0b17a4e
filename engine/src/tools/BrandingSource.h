#pragma once
// Where the product-line singletons learn the current product line. Until
// a source is installed the product line is unknown (""), which the
// singletons refuse. Any thread; the source is swapped under a mutex.

#include <functional>
#include <string>

namespace qx {
namespace tools {

class BrandingSource {
public:
    static std::wstring current();
    // An empty function removes the source.
    static void set(std::function<std::wstring()> source);
};

} // namespace tools
} // namespace qx
