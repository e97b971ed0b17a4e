#pragma once
// Profile documents as the exported functions exchange them: the document of
// a profile, the values the profile functions read in one, the guard that
// keeps a profile's keys when a caller's document replaces its
// configuration, and the form of a document that may be traced.
// Pure functions of their arguments; any thread.

#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace qx {
namespace app {
class Profile;
}

namespace api {

// <?xml version="1.0" encoding="UTF-8" standalone="yes" ?> and the root
// "profile" into which the profile saves itself (no "version").
std::wstring profileDocument(const app::Profile& profile);

// The values of a profile document read by the profile functions; a missing
// element or attribute gives the empty text or false.
struct ProfileSummary {
    std::wstring hostProperty; // text of the first options/mainHost/property, trimmed
    bool isDefault = false;    // profileinfo/login@isDefault
    bool doCrypt = false;      // profileinfo/encryption@doCrypt
    std::wstring recovery;     // profileinfo/encryption@recovery, trimmed
    std::wstring name;         // profileinfo/login@name, trimmed
};
ProfileSummary summarize(const TiXmlElement& profile);

// The document's "profile" element takes the keys of the stored profile:
// the uid of "profileinfo", and "doCrypt", "control", "controlTest", "salt"
// and "iterations" of its "encryption" (absent ones removed). A document
// without "profileinfo" takes the stored one whole. So a document can
// neither erase nor swap the keys that open a profile's backups.
void keepKeys(TiXmlElement& profile, const app::Profile& stored);

// The document printed on one line with "control" and "controlTest" of
// "encryption" and "password" of "online" written as <redacted> (escaped as
// XML text): what a trace may show.
std::string redacted(const TiXmlDocument& document);

// The document with the attribute isDefault of profile/profileinfo/login set
// to "true" or "false" and printed again whole; a document without that
// element comes back unchanged (and one that does not parse, as given).
std::wstring setDefaultProfile(const std::wstring& profileXml, bool isDefault);

} // namespace api
} // namespace qx
