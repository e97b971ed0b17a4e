#pragma once
// What the engine said about this computer when it last started: the
// identifier of the current host and the identifiers of the three item trees
// (local computer, host, backup device). Filled from every "engine_started"
// event; compared with a profile's host to tell whether the profile was made
// on another computer. One per process, from ModelLazyFactory.
//
// loadInfo(event) reads event/start: from start/roots, the first "dao",
// when its "type" is exactly "FILE", the texts of its "local", "host" and
// "device" children (a missing child gives the empty text); from start/host,
// the text of "property" (empty when missing). Without "start" or "roots"
// nothing changes (the host either); a "dao" of another type leaves the three
// tree ids as they were; a missing "host" leaves the host identifier. Values
// the event lacks keep those of an earlier start.
//
// Threads: the GUI thread only.

#include <QString>

class QDomElement;

namespace qx {
namespace model {

class HostInfoModel {
  public:
    HostInfoModel();
    virtual ~HostInfoModel();

    void loadInfo(const QDomElement& event);

    QString getCurrentHostId() const { return currentHostId; }
    QString getLocalHostDao() const { return localDao; }
    QString getHostHostDao() const { return hostDao; }
    QString getDeviceDao() const { return deviceDao; }
    // Exact comparison, letter case counting.
    bool isHost(const QString& hostId) const { return hostId == currentHostId; }

  private:
    QString currentHostId;
    QString localDao;
    QString hostDao;
    QString deviceDao;
};

} // namespace model
} // namespace qx
