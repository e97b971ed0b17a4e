#pragma once
// Where the product-line singletons learn the current product line:
// CoreRes::getBranding, unless a source was installed in its place (tests
// that need a product line CoreRes never answers, such as none at all).
// Any thread; the source is swapped under a mutex.

#include <functional>
#include <string>

namespace qx {
namespace tools {

class BrandingSource {
public:
    static std::wstring current();
    // An empty function restores CoreRes::getBranding.
    static void set(std::function<std::wstring()> source);
};

} // namespace tools
} // namespace qx
