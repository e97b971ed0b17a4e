#pragma once
// The update service as the check reaches it: its host, a configuration
// value of the installation ("UPDATE_SERVICE_HOST"; a meta tag of that name
// overrides it), and the text of a check request:
//
//   /logiciel/update/v18/desktop/?protocol=1.8&product=P&version=V&serial=S
//       &vid=X&pid=Y&language=L[&launcher=MANAGER]
//
// ("manager/?" in place of "desktop/?" unless the meta tag APPALIAS is
// "DESKTOP"). Every value goes through tools::percentEncode, so plain values
// stay byte for byte and no value can add, end or split a parameter.
//
// Threads: any (the configuration service has its own lock).

#include <string>

namespace qx {
namespace update {

class UpdateService {
  public:
    UpdateService() = delete;

    // The host (with a port when the value gives one); empty when the
    // installation has none.
    static std::string getHost();

    static std::string checkRequest(const std::string& product, const std::string& version,
                                    const std::string& serial, const std::string& vendorId,
                                    const std::string& productId, const std::string& language, bool launcher);
};

} // namespace update
} // namespace qx
