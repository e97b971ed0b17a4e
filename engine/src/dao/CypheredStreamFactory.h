#pragma once
// Builds the streams of the enciphered stored format. For a content of n
// bytes and a cypher of chunk size C the stored stream is, before each of
// its chunks is enciphered on its own:
//   header   C bytes      n in decimal digits, one space, then '$' up to C
//   padding  C - n mod C  '$' (a whole chunk when n is a multiple of C)
//   content  n bytes
// so (n / C + 2) * C bytes in all. The same content under the same key
// always gives the same stored bytes (catalogues find rows by it).
//
// - newCypheredOutputStream: a stream over the sink into which the header
//   and the padding for `size` bytes were already written; the caller then
//   writes exactly `size` bytes. A size whose digits do not fit in the
//   header with their space is refused (std::invalid_argument) before
//   anything is written; a write beyond `size` bytes is refused
//   (std::length_error) before any of it reaches the sink. Fewer bytes
//   than announced cannot be seen by the stream: its writer must count
//   (the verified copy does). The sink is written in blocks of 128 KiB
//   of stored bytes, 256 KiB when pipelined (whole pages of the stored
//   file); the write that brings the last announced byte passes
//   everything to the sink before it returns, or throws the sink's
//   error, so a stream whose writes all
//   returned stored its content whole (the stream needs no closing). A
//   content of 1 MiB or more, while a processor is free (see
//   setPipelining), is written block by block to the sink on the stream's
//   own thread while the writer enciphers the next block (at most four
//   blocks in memory; see FilteredOutputStream). A stream that is not
//   pipelined starts with the buffer of `scratch`, when given, and leaves
//   its own there (a thread that enciphers file after file).
// - newCypheredInputStream: a stream over a stored stream whose header and
//   padding were already read; read() then gives the content, getSize() n.
//   n is read as a 64-bit number (contents of 4 GiB and more). A stream that
//   is not in this format or was enciphered under another key fails with
//   boost::bad_lexical_cast (its deciphered header holds no number); one
//   that ends inside its padding with std::runtime_error.
// - decipherStored: the content of a whole stored stream held in memory
//   (a catalogue's stored name), deciphered in one pass without a stream;
//   it answers what reading newCypheredInputStream's stream up to its
//   getSize() answers, and fails where that fails (a size beyond what is
//   stored is said short before anything is allocated for it).
// The input stream delivers exactly n bytes: a stored stream whose content
// ends before n bytes (cut short, even at a chunk boundary) or goes on after
// them (a chunk appended) is damaged, and the read that finds out throws
// std::runtime_error instead of handing out a shorter or longer file.
// Stateless; any thread.

#include "dao/FilteredOutputStream.h"
#include "dao/ICypher.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qx {
namespace dao {

class IInputStream;
class IOutputStream;

class CypheredStreamFactory {
public:
    CypheredStreamFactory() = delete;

    static std::shared_ptr<IOutputStream> newCypheredOutputStream(std::shared_ptr<ICypher> cypher,
                                                                  std::shared_ptr<IOutputStream> sink,
                                                                  unsigned long size,
                                                                  std::shared_ptr<FilteredOutputStream::Scratch> scratch = nullptr);
    static std::shared_ptr<IInputStream> newCypheredInputStream(std::shared_ptr<ICypher> cypher,
                                                                std::shared_ptr<IInputStream> source);
    static std::string decipherStored(const ICypher& cypher, const std::string& stored);
    // The whole stored stream of a short text held in memory (a catalogue's
    // names and paths), the same bytes the output stream writes, made
    // without a stream; its refusal as the output stream's.
    static std::string encipheredText(const ICypher& cypher, const std::string& text);

    // When a large content gets the second thread. By default only while
    // the one-minute load average leaves a processor free: on a busy
    // machine the thread waits for a processor and the blocks move between
    // caches, so it costs more than it gains. Tests choose; any thread.
    enum class Pipelining { kWhenAProcessorIsFree, kAlways, kNever };
    static void setPipelining(Pipelining pipelining);
    // Whether a content of `size` bytes gets a second thread under the
    // choice above, for work that pays for a thread from `from` bytes on
    // (the output stream's from 1 MiB). For the readers of stored contents.
    static bool pipelines(std::uint64_t size, std::uint64_t from);
};

} // namespace dao
} // namespace qx
