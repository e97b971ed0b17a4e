#pragma once
// The "cs_CS" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_cs_CS : public AbstractTranslator {
  public:
    explicit Translator_cs_CS(const KeyMap& configuration);
    ~Translator_cs_CS() override;
};

} // namespace translator
} // namespace qx
