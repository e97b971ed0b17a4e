#pragma once
// One entry of the engine's profile lists, a plain value.

#include <QString>

namespace qx {
namespace core {

struct ProfileTupple {
    QString name;
    QString recovery;    // the password hint
    QString destination; // the folder that holds the profile
    bool doCrypt = false;
    bool isDefault = false;
    bool available = false; // the profile can be opened on this computer
    QString damaged;        // why it cannot be read ("settings", "permission"), else empty
};

} // namespace core
} // namespace qx
