#pragma once
// The layer between a DAO and its driver: turns item operations into driver
// operations. See filedao::IFileOperator for stores of files.

#include <boost/shared_ptr.hpp>

namespace qx {
namespace drivers {
class IDriver;
}

namespace dao {

class IOperator {
public:
    virtual ~IOperator() = default;
    virtual boost::shared_ptr<qx::drivers::IDriver> getDriver() const = 0;
};

} // namespace dao
} // namespace qx
