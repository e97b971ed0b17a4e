#pragma once
// Makes the translator of a language from the configuration map of the
// moment. The arguments are read, not kept.

#include "translator/ITranslator.h"

#include <memory>
#include <string>

namespace qx {
namespace translator {

class ITranslatorFactory {
  public:
    virtual ~ITranslatorFactory() {}

    // A new translator owned by the caller; an implementation may answer an
    // empty pointer when it has no translator for the language.
    virtual std::shared_ptr<ITranslator> create(const std::wstring& language,
                                                const KeyMap& configuration) = 0;
};

} // namespace translator
} // namespace qx
