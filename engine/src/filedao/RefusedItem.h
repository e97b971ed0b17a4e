#pragma once
// An entry of a folder that its DAO lists but will not handle as a file or
// a folder, so that a run reports it instead of passing over it in silence:
// - a second entry whose name differs from a kept one only in the case of
//   the letters a to z (both would have one id: only one can be backed up);
// - an entry whose name is not valid UTF-8 (its path cannot be an id, a URI
//   or an XML text).
//
// It is a BadFolder with its own reason, under an id that no valid item can
// have: valid ids hold no lower-case a to z, a refused id holds a lower-case
// marker. Its full path is what the user is shown: for a name that is not
// UTF-8, the folder's path joined with the name escaped ("\xHH" for each
// byte that is not part of a UTF-8 character), which names nothing on disk.
// So its DAO never lists it, never hands its path to the store, and fails
// every description and write of it with its reason.

#include "filedao/BadFolder.h"

namespace qx {
namespace filedao {

class RefusedItem : public BadFolder {
  public:
    RefusedItem(const std::wstring& name, IFileDao& dao, const std::string& id, const path& shownPath,
                const std::string& reason, int errorCode);
    ~RefusedItem() override;
};

} // namespace filedao
} // namespace qx
