#pragma once
// One included or excluded URI of a sync rule; it covers the URI and
// everything below it. Texts are compared exactly: no case folding, no "."
// or ".." resolution, no look at the disk.

#include "options/ISerializable.h"

#include <string>

namespace qx {
namespace options {

class Target : public ISerializable {
public:
    Target(const std::wstring& uri, bool include);
    Target(const Target& other);
    Target& operator=(const Target& other);
    ~Target() override;

    // The URI is the trimmed text (empty when absent); the flag is the
    // attribute "include", true when absent.
    void load(const TiXmlElement& element) override;
    // The URI as text; the attribute include="false" for an exclusion only.
    void save(TiXmlElement& element) const override;
    virtual void setUri(const std::wstring& uri);
    virtual const std::wstring& getUri() const;
    virtual bool isInclude() const;
    virtual Target& setInclude(bool include);
    // Whether the item at key lies at or below this target: /a contains
    // /a, /a/ and /a/b but not /ab; an empty target contains everything.
    virtual bool contains(const std::wstring& key) const;

private:
    std::wstring m_uri;
    bool m_include;
};

} // namespace options
} // namespace qx
