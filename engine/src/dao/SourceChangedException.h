#pragma once
// A source that changed while it was copied (its size, or its status where
// the copy looks at it before and after): what was written is neither its
// old nor its new content. A FileException with code 5 and the source's and
// destination's paths, so that it ends an item as any failed copy does;
// callers that would copy the item a second time through another road tell
// it apart (Conveyor::changedWhileCopied) and do not: the next run takes
// the item up again.

#include "platform/ErrorCodes.h"
#include "tools/FileException.h"

#include <string>

namespace qx {
namespace dao {

class SourceChangedException : public qx::tools::FileException {
public:
    SourceChangedException(const std::string& message, const std::wstring& source, const std::wstring& destination)
        : qx::tools::FileException(message, source, destination, qx::platform::ErrorCodes::kIo)
    {
    }
};

} // namespace dao
} // namespace qx
