#pragma once
// One transaction on a driver's store. Made by IFileDriver::makeTransaction;
// the TransactionManager begins it and later commits or rolls it back. Each
// call is made once, in the order begin, then commit or rollback; errors are
// thrown (the manager keeps a transaction whose commit or rollback failed
// and tries it again on its next commit or rollback).

namespace qx {
namespace drivers {

class ITransaction {
public:
    virtual ~ITransaction() = default;
    virtual void begin() = 0;
    virtual void rollback() = 0;
    virtual void commit() = 0;
};

} // namespace drivers
} // namespace qx
