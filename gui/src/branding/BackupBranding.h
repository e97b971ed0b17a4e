#pragma once
// The base of the backup editions: editions that back a computer up to a
// storage device. When constructed it asks the engine under which
// application alias the bundle runs ("BACKUP", "DESKTOP" or "MANAGER") and
// sends it back as the meta tag "APPALIAS", so that the engine resolves the
// application-dependent keys for that alias. An alias the engine cannot give
// stays empty and is sent empty, which removes the tag: the edition then
// runs neither as manager nor as desktop application.
//
// setIsQ9(true) also sends the meta tag "ISQ9" = "Q9", at every such call;
// false sends nothing, so a tag sent once stays.
//
// Threads: the GUI thread only (the constructor calls the engine).

#include "branding/AbstractBranding.h"

namespace qx {
namespace branding {

class BackupBranding : public AbstractBranding {
  public:
    explicit BackupBranding(QString const& bundlePath);
    ~BackupBranding() override;

    ProductLine getProductLine() const override;
    QString getApplicationName() const override;
    bool isBackupManager() const override;
    bool isBackupDesktop() const override;
    bool useBackupManager() override;
    bool autoMinimise() const override;
    bool autoMainScreen() const override;
    int getMinimumSizePassword() const override;
    void setIsQ9(bool isQ9) override;
    QString getStyleSheet() const override;

  private:
    QString applicationAlias_;
    QString applicationName_;
};

} // namespace branding
} // namespace qx
