#pragma once
// The identifier of a data-access object ("HPFS", "DPFS", "SPFS", ...).
//
// A full item id is the DAO identifier, ':' and the item id, and readers split
// it at the first colon; so an identifier never holds a colon. Every
// constructor, the copy included, checks that and throws
// std::invalid_argument ("DaoId <id> must not contain a colon (:)"). The empty
// identifier is allowed. Ordered by the wide text (character code order), so
// it can key an ordered map of DAOs. A plain value: no lock, any thread.

#include <string>

namespace qx {
namespace dao {

class DaoId {
public:
    DaoId();
    // UTF-8 text.
    explicit DaoId(const std::string& utf8);
    DaoId(const std::wstring& id);
    DaoId(const wchar_t* id);
    DaoId(const DaoId& other);
    DaoId& operator=(const DaoId& other);

    const std::wstring& getId() const { return m_id; }
    // What a full item id begins with: the identifier (UTF-8) and ':'.
    std::string fullIdPrefix() const;
    operator const std::wstring&() const { return m_id; }

    bool operator==(const DaoId& other) const { return m_id == other.m_id; }
    bool operator!=(const DaoId& other) const { return m_id != other.m_id; }
    bool operator<(const DaoId& other) const { return m_id < other.m_id; }

private:
    void postcondition() const;

    std::wstring m_id;
};

} // namespace dao
} // namespace qx
