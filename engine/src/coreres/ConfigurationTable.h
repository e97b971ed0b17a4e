#pragma once
// The configuration key table as compiled into the library: the generic keys
// (templates that callers ask for) and the rows they name, in the order of
// the data file. The definition is generated at build time from
// engine/data/config_keys.tsv; edit the data, not code.
//
// Contract: constant data, no lock, any thread; no key occurs twice.

#include <cstddef>

namespace qx {
namespace coreres {

struct ConfigurationEntry {
    const wchar_t* key;
    const wchar_t* value;
    bool generic; // a key callers ask for, as opposed to a row a template names
};

class ConfigurationTable {
  public:
    static std::size_t size();
    // index < size()
    static const ConfigurationEntry& entry(std::size_t index);
};

} // namespace coreres
} // namespace qx
