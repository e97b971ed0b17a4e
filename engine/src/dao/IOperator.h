#pragma once
// The layer between a DAO and its driver: turns item operations into driver
// operations. See filedao::IFileOperator for stores of files.

#include <memory>

namespace qx {
namespace drivers {
class IDriver;
}

namespace dao {

class IOperator {
public:
    virtual ~IOperator() = default;
    virtual std::shared_ptr<qx::drivers::IDriver> getDriver() const = 0;
};

} // namespace dao
} // namespace qx
