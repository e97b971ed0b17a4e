/*
 * Hands out three fixed DAO identifiers, each a function-local static built on the first call, so
 * the returned references stay valid between calls.
 */
#include "app/DaoRoots.h"

namespace qx {
namespace app {

const qx::dao::DaoId& DaoRoots::getHostFileSystemDaoRoot()
{
    static const qx::dao::DaoId id(L"HPFS");
    return id;
}

const qx::dao::DaoId& DaoRoots::getDeviceFileSystemDaoRoot()
{
    static const qx::dao::DaoId id(L"DPFS");
    return id;
}

const qx::dao::DaoId& DaoRoots::getSnapshotFileSystemDaoRoot()
{
    static const qx::dao::DaoId id(L"SPFS");
    return id;
}

} // namespace app
} // namespace qx
