#include "dao/DaoId.h"

#include "tools/Strings.h"

#include <stdexcept>

namespace qx {
namespace dao {

DaoId::DaoId() = default;

std::string DaoId::fullIdPrefix() const
{
    return qx::tools::narrow(m_id) + ":";
}

DaoId::DaoId(const std::string& utf8) : m_id(qx::tools::widen(utf8))
{
    postcondition();
}

DaoId::DaoId(const std::wstring& id) : m_id(id)
{
    postcondition();
}

DaoId::DaoId(const wchar_t* id) : m_id(id ? id : L"")
{
    postcondition();
}

DaoId::DaoId(const DaoId& other) : m_id(other.m_id)
{
    postcondition();
}

DaoId& DaoId::operator=(const DaoId& other)
{
    if (this != &other) {
        // Check before taking the text, so a failed assignment leaves this id as it was.
        DaoId checked(other);
        m_id = checked.m_id;
    }
    return *this;
}

void DaoId::postcondition() const
{
    if (m_id.find(L':') != std::wstring::npos)
        throw std::invalid_argument("DaoId " + qx::tools::narrow(m_id) + " must not contain a colon (:)");
}

} // namespace dao
} // namespace qx
