#pragma once
// The user's login items: programs the desktop session starts when the user
// logs in. Each item names the application (a bundle folder or a program) by
// its absolute byte path and says whether it is to start hidden.
//
// Results are the login-item status codes (LoginItems::Status).
// Any thread; no state is kept between calls: each call reads or changes the
// store from scratch, and an item is replaced as a whole, so a reader never
// sees half an item. Two calls changing the store at once both take effect.

#include <string>
#include <vector>

namespace qx {
namespace platform {

struct LoginItem {
    std::string path; // the application, as given when the item was added
    bool hidden = false;
};

class LoginItems {
  public:
    enum Status {
        noErr = 0,
        ioErr = -36,         // the store could not be read or written
        paramErr = -50,      // a path that cannot be stored (control characters, relative)
        fnfErr = -43,        // the application does not exist
        illegalIndex = -1719 // no item at that position
    };

    virtual ~LoginItems() = default;

    // Every item, in a stable order (positions count from 0).
    virtual int list(std::vector<LoginItem>& items) = 0;
    // Appends an item for the path; an item of the same path already there
    // is replaced, so the path is never listed twice. `program` is the file
    // the session starts for it, an absolute path inside the bundle: an
    // application installed under another name keeps its program's own name,
    // and its folder holds other files beside it. Empty: the bundle's
    // program named after the bundle, or the path itself when it is no
    // bundle. A program outside the path is refused (paramErr), and one that
    // is not a regular file there (fnfErr).
    virtual int add(const std::string& path, bool hidden, const std::string& program) = 0;
    virtual int remove(size_t position) = 0;
};

} // namespace platform
} // namespace qx
