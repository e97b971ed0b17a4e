/*
 * Compares two contact cards by value, text by text.
 */
#include "model/LostAndFoundModel.h"

namespace qx {
namespace model {

bool LostAndFoundModel::operator==(const QSharedPointer<LostAndFoundModel>& other) const
{
    // The pointer is tested first, so the chain stops before an empty one is dereferenced; letter
    // case and spaces count in every text.
    return other && firstName_ == other->firstName_ && lastName_ == other->lastName_ &&
           street_ == other->street_ && zipCode_ == other->zipCode_ && city_ == other->city_ &&
           email_ == other->email_ && phoneNumbers_ == other->phoneNumbers_ && state_ == other->state_ &&
           country_ == other->country_ && reward_ == other->reward_;
}

} // namespace model
} // namespace qx
