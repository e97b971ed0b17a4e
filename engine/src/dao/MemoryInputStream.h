#pragma once
// Reads a text held in memory (enciphered names and paths pass through the
// cipher streams this way).
//
// - It keeps a reference to the text, not a copy: the text must outlive the
//   stream.
// - read(buffer, count) copies up to count bytes from the read position and
//   answers how many; once everything was read it answers 0, never -1 (its
//   consumers read by size). A count of 0 or less reads nothing.
// - getSize() is the number of bytes not yet read.
// One thread at a time; no lock.

#include "dao/IInputStream.h"

#include <string>

namespace qx {
namespace dao {

class MemoryInputStream : public IInputStream {
public:
    explicit MemoryInputStream(const std::string& text);
    ~MemoryInputStream() override;

    int read(char* buffer, int count) override;
    unsigned long getSize() const override;

private:
    const std::string& m_text;
    std::string::size_type m_position;
};

} // namespace dao
} // namespace qx
