#pragma once
// The iterator of NullFileDao: always at its end. operator* answers an
// empty pointer, operator++ leaves it as it is, and it equals every
// iterator that stands on nothing (every finished walk). Stateless.

#include "dao/IDaoIterator.h"

namespace qx {
namespace diskfiledao {
namespace detail {

class NullFileDaoIterator : public qx::dao::IDaoIterator {
  public:
    NullFileDaoIterator();
    ~NullFileDaoIterator() override;

    std::shared_ptr<qx::dao::IBusinessObject> operator*() const override;
    qx::dao::IDaoIterator& operator++() override;
    bool operator==(const qx::dao::IDaoIterator& other) const override;
};

} // namespace detail
} // namespace diskfiledao
} // namespace qx
