#pragma once
// The "da_DK" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_da_DK : public AbstractTranslator {
  public:
    explicit Translator_da_DK(const KeyMap& configuration);
    ~Translator_da_DK() override;
};

} // namespace translator
} // namespace qx
