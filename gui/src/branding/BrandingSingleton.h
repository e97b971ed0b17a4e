#pragma once
// The process-wide edition, chosen once from the build's product line.
//
// init(productLine, bundlePath) compares the product line, exactly and with
// letter case, with the product lines the program knows, in a fixed order;
// the first equal one picks the edition, made with the bundle path (its
// constructor may talk to the engine: application information, meta tags).
// Any other text, the empty one included, gives the maker's backup edition
// under the name "MORVANEONLINE". The edition is then given its branding
// name: the product line as passed, or "MORVANEONLINE" for the fallback.
// A second init replaces the edition (the old one lives on in the copies
// other components hold) and talks to the engine again.
//
// getBranding() is empty before init.
//
// setBrandingForTesting(edition) makes the given object the process's
// edition as it is (no name given, no engine asked); tests only.
//
// Threads: the GUI thread only; nothing is locked.

#include "branding/IBranding.h"

#include <QSharedPointer>
#include <QString>

namespace qx {
namespace branding {

class BrandingSingleton {
  public:
    static void init(QString const& productLine, QString const& bundlePath);
    static QSharedPointer<IBranding> getBranding();
    static void setBrandingForTesting(QSharedPointer<IBranding> const& edition);

  private:
    BrandingSingleton() = delete;

    static QSharedPointer<IBranding> branding_;
};

} // namespace branding
} // namespace qx
