#pragma once
// A credential store in memory for the settings tests; it can play a store
// that cannot be reached.

#include "core/ICredentialStore.h"

#include <QMap>

namespace qx {
namespace test {

class MemoryCredentialStore : public core::ICredentialStore {
  public:
    Result read(const QString& key, QString& secret) override
    {
        if (!reachable)
            return Unavailable;
        if (!entries.contains(key))
            return NotFound;
        secret = entries.value(key);
        return Found;
    }
    bool write(const QString& key, const QString& secret) override
    {
        if (!reachable)
            return false;
        entries.insert(key, secret);
        return true;
    }
    bool remove(const QString& key) override
    {
        if (!reachable)
            return false;
        entries.remove(key);
        return true;
    }

    bool reachable = true;
    QMap<QString, QString> entries;
};

} // namespace test
} // namespace qx
