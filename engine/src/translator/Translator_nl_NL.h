#pragma once
// The "nl_NL" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_nl_NL : public AbstractTranslator {
  public:
    explicit Translator_nl_NL(const KeyMap& configuration);
    ~Translator_nl_NL() override;
};

} // namespace translator
} // namespace qx
