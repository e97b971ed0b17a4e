#pragma once
// The table of one language: it starts as a copy of the configuration map,
// and the catalogue classes add their texts with add(), which never
// overwrites. So for one key a meta tag (first in the configuration map)
// wins over a configuration row, and a row wins over a catalogue text.
//
// Contract: add() is for the constructors of the catalogue classes only;
// afterwards the translator is read-only and safe to read from any thread.

#include "translator/ITranslator.h"

#include <string>

namespace qx {
namespace translator {

class AbstractTranslator : public ITranslator {
  public:
    AbstractTranslator(const std::wstring& language, const KeyMap& configuration);
    ~AbstractTranslator() override;

    const std::wstring& translate(const std::wstring& key) const override;
    const std::wstring& getUnknownValue() const override;
    virtual const std::wstring& getLanguage() const;
    // Inserts the key only when the table does not hold it yet.
    virtual void add(const std::wstring& key, const std::wstring& text);

    // The marker "@@__UNKNOWN__@@", one object shared by every translator.
    static const std::wstring& getUnknownValueStatic();

  private:
    const std::wstring language_;
    KeyMap table_;
};

} // namespace translator
} // namespace qx
