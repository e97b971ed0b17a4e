#pragma once
// The "ja_JP" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_ja_JP : public AbstractTranslator {
  public:
    explicit Translator_ja_JP(const KeyMap& configuration);
    ~Translator_ja_JP() override;
};

} // namespace translator
} // namespace qx
