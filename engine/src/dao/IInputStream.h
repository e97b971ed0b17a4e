#pragma once
// A source of file content: an iostreams source device (char), used through a
// shared pointer (wrap it with boost::ref to hand it to boost::iostreams).
//
// read(buffer, count) places up to count bytes in buffer and answers how
// many. A stream that has delivered everything answers -1; memory streams
// answer 0 instead (their consumers read by size), so a reader loop must end
// on either. getSize() is the number of bytes the stream will deliver, 0 when
// unknown.
//
// openedStatus() is the status of the file the stream opened (read from its
// descriptor when it opened, after getSize or a first read), valid while the
// stream lives; null from a stream that tells none (the default).
//
// A stream is used by one thread at a time and holds no lock.

#include <boost/iostreams/categories.hpp>
#include <sys/stat.h>

namespace qx {
namespace dao {

class IInputStream {
public:
    typedef char char_type;
    typedef boost::iostreams::source_tag category;

    virtual ~IInputStream() = default;
    virtual int read(char* buffer, int count) = 0;
    virtual unsigned long getSize() const = 0;
    virtual const struct stat* openedStatus() const { return nullptr; }
};

} // namespace dao
} // namespace qx
