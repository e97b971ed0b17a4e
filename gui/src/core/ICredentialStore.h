#pragma once
// The system's credential store as the settings need it: one secret text per
// key. The program uses KeychainCredentialStore (the Secret Service through
// QtKeychain); tests put one in memory in its place.
//
// read() tells a missing entry (NotFound) from a store that cannot be
// reached (Unavailable); write() and remove() answer false when the store
// could not do it (removing a missing entry succeeds).
//
// Threads: the GUI thread (an implementation may run a local event loop).

#include <QString>

namespace qx {
namespace core {

class ICredentialStore {
  public:
    enum Result { Found, NotFound, Unavailable };

    virtual ~ICredentialStore() = default;
    virtual Result read(const QString& key, QString& secret) = 0;
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual bool remove(const QString& key) = 0;
};

} // namespace core
} // namespace qx
