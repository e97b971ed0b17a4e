#pragma once
// A verified copy whose destination does not hold what was copied (the
// SHA-256 digests differ). Callers that copy items catch it to try again.

#include <stdexcept>
#include <string>

namespace qx {
namespace dao {

class ConveyorCheckException : public std::runtime_error {
public:
    // With sourceChanged: the source's status differed after the copy (the
    // copy is not wrong, it copied a content that was changing).
    explicit ConveyorCheckException(const std::string& message, bool sourceChanged = false);
    ~ConveyorCheckException() override;

    bool sourceChanged() const { return m_sourceChanged; }

private:
    bool m_sourceChanged;
};

} // namespace dao
} // namespace qx
