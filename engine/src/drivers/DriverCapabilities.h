#pragma once
// What a driver can do with contents and writes. The verified copy picks its
// way (direct copy, a pair of streams, or a stream and a stream user) from
// the capabilities of the source and destination drivers; the transaction
// manager keeps only drivers that support transactions.
//
//   direct copy  directCopy(source, destination)
//   streaming    newInputStream / newOutputStream
//   stream user  readFromInputStream / writeToOutputStream
//   transaction  makeTransaction
//
// Described streams (off unless set): the driver's input streams tell the
// status of the file they opened (IInputStream::openedStatus), which is the
// file's own, and its output streams take a source's status
// (IOutputStream::keepSourceStatus): a copy between two such drivers needs
// no status read of its source besides the one its stream makes.
//
// A driver refuses what it does not declare (see filedao::AbstractFileDriver).

namespace qx {
namespace drivers {

class DriverCapabilities {
public:
    DriverCapabilities(bool directCopy, bool streaming, bool streamUser, bool transaction);

    bool isDirectCopySupported() const { return m_directCopy; }
    bool isStreamingSupported() const { return m_streaming; }
    bool isStreamUserSupported() const { return m_streamUser; }
    bool isTransactionSupported() const { return m_transaction; }
    bool areStreamsDescribed() const { return m_describedStreams; }
    void setStreamsDescribed(bool described) { m_describedStreams = described; }

private:
    bool m_directCopy;
    bool m_streaming;
    bool m_streamUser;
    bool m_transaction;
    bool m_describedStreams = false;
};

} // namespace drivers
} // namespace qx
