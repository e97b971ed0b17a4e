#pragma once
// The "no_NO" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_no_NO : public AbstractTranslator {
  public:
    explicit Translator_no_NO(const KeyMap& configuration);
    ~Translator_no_NO() override;
};

} // namespace translator
} // namespace qx
