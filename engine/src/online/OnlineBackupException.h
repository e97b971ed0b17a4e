#pragma once
// An error of the online account service, or the service out of reach.
// The code tells the online actions what to report:
//   1 "MISSING_PARAMETER"       2 "INVALID_PARAMETER"   3 "INTERNAL_ERROR"
//   4 "ACCOUNT_ALREADY_EXISTS"  5 "ACCOUNT_DOES_NOT_EXIST"
//   6 "ACCOUNT_EXPIRED"         9 "WAITING_FOR_SLA"
//   7 any other code word, an error without code, an answer without its
//     result, or an HTTP status outside 2xx where the answer is not read
//   8 the service could not be reached
// what() is the message, a line feed, "code: " and the code.
// Thread: an exception object belongs to the thread that caught it.

#include "tools/SerializableException.h"

#include <string>

namespace qx {
namespace online {

class OnlineBackupException : public tools::SerializableException {
  public:
    static const int kMissingParameter = 1;
    static const int kInvalidParameter = 2;
    static const int kInternalError = 3;
    static const int kAccountAlreadyExists = 4;
    static const int kAccountDoesNotExist = 5;
    static const int kAccountExpired = 6;
    static const int kOther = 7;
    static const int kUnreachable = 8;
    static const int kWaitingForSla = 9;

    OnlineBackupException(const std::string& message, int code);
    ~OnlineBackupException() override;

    const char* what() const noexcept override;

    // The code of a service error word ("ACCOUNT_EXPIRED" gives 6); 7 for
    // any other word, the empty one included.
    static int codeOf(const std::string& word);

  private:
    std::string text_;
};

} // namespace online
} // namespace qx
