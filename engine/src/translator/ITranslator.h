#pragma once
// A translator answers, for one language, the text of a key: configuration
// values and message texts are read alike.
//
// Contract: a translator is complete once constructed and only read
// afterwards, so any number of threads may call it at once without a lock.

#include <map>
#include <string>

namespace qx {
namespace translator {

// Key to text, ordered by key (code-point order).
typedef std::map<std::wstring, std::wstring> KeyMap;

class ITranslator {
  public:
    virtual ~ITranslator() {}

    // The key's text, or getUnknownValue() when the key is absent. The
    // reference stays valid while the translator lives.
    virtual const std::wstring& translate(const std::wstring& key) const = 0;
    // The text answered for an absent key.
    virtual const std::wstring& getUnknownValue() const = 0;
};

} // namespace translator
} // namespace qx
