#pragma once
// The "zh_CN" catalogue: the configuration map, then this language's texts
// of the message catalogue in catalogue order (add never overwrites).
// Made only by TranslatorFactory.

#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

class Translator_zh_CN : public AbstractTranslator {
  public:
    explicit Translator_zh_CN(const KeyMap& configuration);
    ~Translator_zh_CN() override;
};

} // namespace translator
} // namespace qx
