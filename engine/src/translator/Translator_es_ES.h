#pragma once
// The "es_ES" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_es_ES : public AbstractTranslator {
  public:
    explicit Translator_es_ES(const KeyMap& configuration);
    ~Translator_es_ES() override;
};

} // namespace translator
} // namespace qx
