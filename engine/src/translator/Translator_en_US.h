#pragma once
// The "en_US" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_en_US : public AbstractTranslator {
  public:
    explicit Translator_en_US(const KeyMap& configuration);
    ~Translator_en_US() override;
};

} // namespace translator
} // namespace qx
