#pragma once
// The "it_IT" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_it_IT : public AbstractTranslator {
  public:
    explicit Translator_it_IT(const KeyMap& configuration);
    ~Translator_it_IT() override;
};

} // namespace translator
} // namespace qx
