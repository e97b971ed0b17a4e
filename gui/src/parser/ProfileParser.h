#pragma once
// Reads the engine's profile document and profile lists into the profile
// models and ProfileTupple entries. Class-level operations without state;
// each appends to the list it is given and reports nothing: a text that is
// not XML, a missing element or attribute gives no entry, a default, or an
// unchanged field.
//
// load(element, profile, replaceRules) finds "profile" (the element itself,
// its first child "profile", or the first child "profile" of its first
// child) and reads "profileinfo" (login, stats, encryption, online; without
// "online" only automatic online backup is switched off) and "options" (the
// four option elements, null ones included, go to the options model; the
// text of mainHost/property replaces the host id; the "syncRule" children of
// "syncRules" are added as rules, after emptying the rules when
// replaceRules is set). Dates are read "yyyyMMdd'T'HHmmss".
//
// Threads: the GUI thread (the models it fills are the GUI thread's).

#include "core/ProfileTupple.h"
#include "model/BackupProfileModel.h"

#include <QDomElement>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace qx {
namespace parser {

class ProfileParser {
  public:
    virtual ~ProfileParser() = default;

    static void load(const QDomElement& element, model::BackupProfileModel& profile, bool replaceRules);
    // <profiles><name>..</name>...</profiles>: the names, in order.
    static void loadList(const QString& text, QStringList& names);
    // <profiles><profile name recovery isDefault doCrypt [damaged]/>...
    // </profiles>: one available entry per profile with a name other than
    // "N/A"; "damaged" (why the engine cannot read it) is kept as given.
    static void loadDefaultProfileList(const QString& text, QList<core::ProfileTupple>& tuples);
    // Every "name" element at any depth with a text: the desktop catalogue
    // and the device scan's result.
    static void loadListDesktop(const QDomElement& element, QList<core::ProfileTupple>& tuples);
    // A sequence of <profile><name/><language/><hint/></profile> fragments.
    static void loadListPIM(const QString& text, QList<QSharedPointer<model::ProfileModel>>& profiles);
    // The content of "profile_last_backup_date" and
    // "profile_last_backup_summary": a "date" sets the date and clears the
    // count and size; else "fileCount" and "dataSize" set theirs.
    static void parseSummary(const QDomElement& element, QSharedPointer<model::ProfileModel> profile);
};

} // namespace parser
} // namespace qx
