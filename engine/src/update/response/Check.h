#pragma once
// The request's values as the update service repeats them in the element
// "check" of its answer. Texts are trimmed; a missing child gives an empty
// text. Only the product and the version are used (by the check event).
//
// Threads: filled once by load, then only read.

#include <string>

class TiXmlElement;

namespace qx {
namespace update {
namespace response {

class Check {
  public:
    Check();
    virtual ~Check();

    // Reads the children protocol, product, version, serial, vid, pid,
    // launcher, totalSpace, freeSpace and language.
    virtual void load(const TiXmlElement* check);

    const std::wstring& getProtocol() const { return protocol_; }
    const std::wstring& getProduct() const { return product_; }
    const std::wstring& getVersion() const { return version_; }
    const std::wstring& getSerial() const { return serial_; }
    const std::wstring& getVid() const { return vid_; }
    const std::wstring& getPid() const { return pid_; }
    const std::wstring& getLauncher() const { return launcher_; }
    const std::wstring& getTotalSpace() const { return totalSpace_; }
    const std::wstring& getFreeSpace() const { return freeSpace_; }
    const std::wstring& getLanguage() const { return language_; }

  private:
    std::wstring protocol_;
    std::wstring product_;
    std::wstring version_;
    std::wstring serial_;
    std::wstring vid_;
    std::wstring pid_;
    std::wstring launcher_;
    std::wstring totalSpace_;
    std::wstring freeSpace_;
    std::wstring language_;
};

} // namespace response
} // namespace update
} // namespace qx
