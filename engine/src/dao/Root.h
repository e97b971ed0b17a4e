#pragma once
// The root of a DAO's tree. DAOs give it the empty id; its URI is empty.

#include "dao/AbstractLazyBusinessObject.h"

#include <string>

namespace qx {
namespace dao {

template <class Dao> class Root : public AbstractLazyBusinessObject<Dao> {
public:
    Root(const std::wstring& name, Dao& dao, const std::string& id)
        : AbstractLazyBusinessObject<Dao>(name, dao, id)
    {
    }
    ~Root() override = default;

    std::string getUri() const override { return std::string(); }
};

} // namespace dao
} // namespace qx
