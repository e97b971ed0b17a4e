#pragma once
// The firm Brellon's vault edition without the online storage.
//
// Threads: the GUI thread only.

#include "branding/BrellonLockvaneBranding.h"

namespace qx {
namespace branding {

class BrellonLockvaneWithoutOnlineBranding : public BrellonLockvaneBranding {
  public:
    explicit BrellonLockvaneWithoutOnlineBranding(QString const& bundlePath);
    ~BrellonLockvaneWithoutOnlineBranding() override;

    bool isOnlineSupported() override;
};

} // namespace branding
} // namespace qx
