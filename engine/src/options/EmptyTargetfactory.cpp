/*
 * Answers each request for default targets with a new empty list.
 */
#include "options/EmptyTargetfactory.h"

namespace qx {
namespace options {

EmptyTargetfactory::~EmptyTargetfactory() = default;

std::list<Target> EmptyTargetfactory::createTargets() const
{
    return {};
}

} // namespace options
} // namespace qx
