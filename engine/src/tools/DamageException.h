#pragma once
// A store of the engine found damaged: its own records say one thing, what
// lies on the disk another (a catalogue emptied or cut, a profile file that
// does not read, a stored content that does not decipher or match its
// digest). It is a FileException (code and an optional path), and writes,
// for a host to tell the damage apart and show it, more than code and text:
//   <exception code="79" store="catalogue" damage="empty" path="/x/database.db">text</exception>
// with the attributes, in this order, "code", "store" (what was damaged:
// "catalogue", "profile", "content"), "damage" (how, a word of the store),
// "path" (a path the user may look at, when one is given), "count" (how
// many records, when given) and "item" (the user's item, when given).
// Neither a secret nor a store's internal path is ever put into it.
//
// Thread: an exception object belongs to the thread that caught it.

#include "tools/FileException.h"

#include <string>

namespace qx {
namespace tools {

class DamageException : public FileException {
  public:
    DamageException(const std::string& message, const std::string& store, const std::string& damage, int code,
                    const std::wstring& path = std::wstring());
    ~DamageException() override;

    // The same with how many records are damaged, or the item it concerns.
    DamageException& withCount(long long count);
    DamageException& withItem(const std::string& item);

    const std::string& getStore() const { return m_store; }
    const std::string& getDamage() const { return m_damage; }
    long long getCount() const { return m_count; }
    const std::string& getItem() const { return m_item; }

    void save(TiXmlElement* element) const override;

  private:
    std::string m_store;
    std::string m_damage;
    long long m_count = -1;
    std::string m_item;
};

} // namespace tools
} // namespace qx
