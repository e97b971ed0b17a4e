#pragma once
// The "pl_PL" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_pl_PL : public AbstractTranslator {
  public:
    explicit Translator_pl_PL(const KeyMap& configuration);
    ~Translator_pl_PL() override;
};

} // namespace translator
} // namespace qx
