#pragma once
// The "de_DE" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_de_DE : public AbstractTranslator {
  public:
    explicit Translator_de_DE(const KeyMap& configuration);
    ~Translator_de_DE() override;
};

} // namespace translator
} // namespace qx
