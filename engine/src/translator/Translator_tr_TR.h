#pragma once
// The "tr_TR" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_tr_TR : public AbstractTranslator {
  public:
    explicit Translator_tr_TR(const KeyMap& configuration);
    ~Translator_tr_TR() override;
};

} // namespace translator
} // namespace qx
