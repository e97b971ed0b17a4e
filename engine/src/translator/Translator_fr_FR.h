#pragma once
// The "fr_FR" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_fr_FR : public AbstractTranslator {
  public:
    explicit Translator_fr_FR(const KeyMap& configuration);
    ~Translator_fr_FR() override;
};

} // namespace translator
} // namespace qx
