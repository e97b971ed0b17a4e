#pragma once
// The branding record at the end of an executable file: its last
// RESERVED_SIZE_ (255) bytes hold "B=<branding>;R=<r>" in 8-bit characters,
// one zero byte, then "$" up to the end. A record text longer than 254
// characters is cut to 254.
//
// readBrandingInfo(path) reads the record of a file into the two values; a
// file that cannot be opened, or a record text that is not exactly two
// parts separated by ";", leaves them unchanged and answers false.
// patchExecutable(source, target) copies source to a new target (an existing
// target is refused) and appends the record of the two values to it.
//
// Threads: any thread; one object per caller.

#include <QString>

namespace qx {
namespace core {

class RuntimeInfo {
  public:
    static const int RESERVED_SIZE_ = 255;

    bool readBrandingInfo(const QString& path);
    bool patchExecutable(const QString& source, const QString& target);

    const QString& getBranding() const { return branding_; }
    const QString& getR() const { return r_; }
    void setBranding(const QString& branding) { branding_ = branding; }
    void setR(const QString& r) { r_ = r; }

  private:
    QString branding_;
    QString r_;
};

} // namespace core
} // namespace qx
