#pragma once
// The credential store of the program: QtKeychain under one service name
// (on Linux the Secret Service of the session bus). Never falls back to a
// file of its own. Each call waits, in a local event loop, at most the given
// time for the store's answer; no answer in time counts as an unreachable
// store.
//
// Threads: the GUI thread; a QCoreApplication must exist.

#include "core/ICredentialStore.h"

namespace qx {
namespace core {

class KeychainCredentialStore : public ICredentialStore {
  public:
    explicit KeychainCredentialStore(const QString& service, int timeoutMs = 10000);

    Result read(const QString& key, QString& secret) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;

  private:
    QString service_;
    int timeoutMs_;
};

} // namespace core
} // namespace qx
