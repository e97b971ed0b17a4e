#pragma once
// The licence agreement the user accepted: "eula.xml" in a folder, an XML
// document whose root element `eula` carries the accepted version in its
// attribute `version`.
//
// The file is read once, at construction, decoded by the encoding its XML
// declaration names (UTF-8 when it names none). A missing or unreadable file
// gives the version "0"; a document without an element `eula` the empty
// version; an element without `version` "0".
//
// setEulaVersion(version) records the version and rewrites the file from the
// kept document (everything else it held stays), in the document's own
// encoding, one space of indentation per level, through a temporary file
// renamed over the old one: a write that fails leaves the old file whole.
// Nothing is reported.
//
// Threads: one object per caller; the GUI thread.

#include <QDomDocument>
#include <QString>

namespace qx {
namespace core {

class EulaVerification {
  public:
    explicit EulaVerification(QString folder);
    virtual ~EulaVerification() = default;

    void init();
    QString getOldEulaVersion() const { return oldEulaVersion_; }
    QString getNewEulaVersion() const { return newEulaVersion_; }
    void setEulaVersion(QString version);

    QString filePath() const { return filePath_; }

  private:
    QString filePath_;
    QString oldEulaVersion_;
    QString newEulaVersion_;
    QDomDocument document_;
};

} // namespace core
} // namespace qx
