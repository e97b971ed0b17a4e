#pragma once
// The "ru_RU" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_ru_RU : public AbstractTranslator {
  public:
    explicit Translator_ru_RU(const KeyMap& configuration);
    ~Translator_ru_RU() override;
};

} // namespace translator
} // namespace qx
