#pragma once
// A sink of file content: an iostreams sink device (char), used through a
// shared pointer.
//
// - write(data, count) takes all count bytes and answers count (a stream
//   that was stopped throws instead).
// - stop() may come from another thread while a copy writes: a stream that
//   writes to storage refuses every later write; streams that write nothing
//   themselves ignore it.
// - getLastStreamSHA256() / getLastStreamMD5(): the digest, in lower-case
//   hexadecimal, of the data written since the stream was made or since the
//   digest was last asked for (asking restarts it); the empty text from a
//   stream that computes none.
//
// Apart from stop(), one thread at a time; no lock.

#include <boost/iostreams/categories.hpp>
#include <sys/stat.h>
#include <string>

namespace qx {
namespace dao {

class IOutputStream {
public:
    typedef char char_type;
    typedef boost::iostreams::sink_tag category;

    virtual ~IOutputStream() = default;
    virtual int write(const char* data, int count) = 0;
    virtual void stop() = 0;
    virtual std::string getLastStreamSHA256() const = 0;
    virtual std::string getLastStreamMD5() const = 0;
    // Whether the stream itself gives the file it writes the times of its
    // source (then the copy sets none).
    virtual bool keepsSourceTimes() const { return false; }
    // Gives the file it writes the times and permission bits of the source
    // whose status this is, itself (on its descriptor, as it closes);
    // whether it will (then the copy sets neither). None by default.
    virtual bool keepSourceStatus(const struct stat&) { return false; }
};

} // namespace dao
} // namespace qx
