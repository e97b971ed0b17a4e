#pragma once
// An ordered list of full ids (UTF-8) that reads and writes the children
// document of the item functions:
//   <children><id>SPFS:/HOME/</id><id>...</id></children>
// save appends one "id" per entry, in order, with the full id as its text.
// load empties the list, then takes the text of each child element from the
// first one on (an element without text gives an empty entry) and stops at
// the first child element not named "id"; a standard exception while
// reading is swallowed, leaving what was read.
// A value object; one thread at a time.

#include <list>
#include <string>

class TiXmlElement;

namespace qx {
namespace api {

class Children {
  public:
    typedef std::list<std::string> Ids;

    Children() = default;
    explicit Children(Ids ids) : m_ids(std::move(ids)) {}

    void save(TiXmlElement& element) const;
    void load(const TiXmlElement& element);

    const Ids& ids() const { return m_ids; }

  private:
    Ids m_ids;
};

} // namespace api
} // namespace qx
