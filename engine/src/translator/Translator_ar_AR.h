#pragma once
// The "ar_AR" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_ar_AR : public AbstractTranslator {
  public:
    explicit Translator_ar_AR(const KeyMap& configuration);
    ~Translator_ar_AR() override;
};

} // namespace translator
} // namespace qx
