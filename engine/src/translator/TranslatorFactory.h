#pragma once
// Picks the catalogue class of a language by its exact locale code
// ("en_US", "de_DE", "sv_SV", ...; compared whole and case-sensitive) and
// falls back to English for any other text, so it never answers an empty
// pointer.
//
// Contract: stateless; create() may run on any thread.

#include "translator/ITranslatorFactory.h"

namespace qx {
namespace translator {

class TranslatorFactory : public ITranslatorFactory {
  public:
    std::shared_ptr<ITranslator> create(const std::wstring& language, const KeyMap& configuration) override;
};

} // namespace translator
} // namespace qx
