#pragma once
// One fixed-width cell of a trace line or of the totals table. Constructing a
// Row writes `width` fill characters and the separator, then moves the write
// position back to the cell's start so the owner can write the content over
// the fill; destroying it moves the position just past the separator, so the
// next cell starts at a fixed column whatever the content's length. Content
// longer than the cell overwrites the separator and what follows.
//
// Requires a seekable stream (the trace composes into string streams). Used
// by one thread at a time, like the stream it writes to.

#include <ostream>
#include <string>

namespace qx {
namespace dbg {

class Row {
  public:
    Row(std::ostream& stream, unsigned width, const std::string& separator, char fill);
    ~Row();

    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

  private:
    std::ostream& m_stream;
    std::streamoff m_end; // just after the separator; negative when unknown
};

} // namespace dbg
} // namespace qx
