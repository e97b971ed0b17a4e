#pragma once
// The online service's storage edition without account creation: it
// answers as OrbeliOnlineBranding, under a product line of its own.
//
// Threads: the GUI thread only.

#include "branding/OrbeliOnlineBranding.h"

namespace qx {
namespace branding {

class OrbeliOnlineStorageBranding : public OrbeliOnlineBranding {
  public:
    explicit OrbeliOnlineStorageBranding(QString const& bundlePath);
    ~OrbeliOnlineStorageBranding() override;
};

} // namespace branding
} // namespace qx
