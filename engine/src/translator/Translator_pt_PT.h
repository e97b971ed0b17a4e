#pragma once
// The "pt_PT" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_pt_PT : public AbstractTranslator {
  public:
    explicit Translator_pt_PT(const KeyMap& configuration);
    ~Translator_pt_PT() override;
};

} // namespace translator
} // namespace qx
