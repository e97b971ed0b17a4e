#pragma once
// The "ko_KR" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_ko_KR : public AbstractTranslator {
  public:
    explicit Translator_ko_KR(const KeyMap& configuration);
    ~Translator_ko_KR() override;
};

} // namespace translator
} // namespace qx
