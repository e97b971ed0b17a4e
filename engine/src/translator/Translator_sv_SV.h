#pragma once
// The "sv_SV" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_sv_SV : public AbstractTranslator {
  public:
    explicit Translator_sv_SV(const KeyMap& configuration);
    ~Translator_sv_SV() override;
};

} // namespace translator
} // namespace qx
