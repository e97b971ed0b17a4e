/*
 * Writes profiles as XML text, reads the few values the exports need from such documents, and
 * edits them with TinyXML. The functions share lookups that accept null, so a missing level of a
 * document falls through to a default instead of needing a test at each step. Only keepKeys
 * changes an element of its caller; the others work on a document they build, parse or copy
 * themselves, or merely read. Nothing is kept between calls.
 */
#include "api/ProfileDocuments.h"

#include "api/Documents.h"
#include "app/Profile.h"
#include "dbg/Redacted.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/algorithm/string/trim.hpp>
#include <tinyxml.h>

namespace qx {
namespace api {

using tools::TiXmlTools;

namespace {

const TiXmlElement* child(const TiXmlElement* element, const char* name)
{
    return element != nullptr ? element->FirstChildElement(name) : nullptr;
}

TiXmlElement* child(TiXmlElement* element, const char* name)
{
    return element != nullptr ? element->FirstChildElement(name) : nullptr;
}

std::wstring attribute(const TiXmlElement* element, const char* name)
{
    return boost::algorithm::trim_copy(tools::widen(TiXmlTools::GetElementAttribute(element, name, "", false)));
}

void copyAttribute(TiXmlElement& to, const TiXmlElement* from, const char* name)
{
    // A null pointer means that the attribute is absent, which differs from an empty value: the
    // empty value is copied, the absent one is removed from the target.
    const std::string* value = from != nullptr ? from->Attribute(std::string(name)) : nullptr;
    if (value != nullptr)
        to.SetAttribute(name, *value);
    else
        to.RemoveAttribute(name);
}

void redact(TiXmlElement* element, const char* name)
{
    if (element != nullptr && element->Attribute(name) != nullptr)
        element->SetAttribute(name, dbg::Redacted::text());
}

} // namespace

std::wstring profileDocument(const app::Profile& profile)
{
    TiXmlDocument document;
    declare(document);
    TiXmlElement root("profile");
    profile.save(root);
    document.InsertEndChild(root);
    return print(document);
}

ProfileSummary summarize(const TiXmlElement& profile)
{
    ProfileSummary summary;
    // Each step takes the first match, and any missing level ends in null. GetText is tested as
    // well, since an empty property element has no text.
    const TiXmlElement* property = child(child(child(&profile, "options"), "mainHost"), "property");
    if (property != nullptr && property->GetText() != nullptr)
        summary.hostProperty = boost::algorithm::trim_copy(tools::widen(property->GetText()));
    const TiXmlElement* info = child(&profile, "profileinfo");
    const TiXmlElement* login = child(info, "login");
    const TiXmlElement* encryption = child(info, "encryption");
    summary.isDefault = TiXmlTools::GetElementAttribute(login, "isDefault", false);
    summary.doCrypt = TiXmlTools::GetElementAttribute(encryption, "doCrypt", false);
    summary.recovery = attribute(encryption, "recovery");
    summary.name = attribute(login, "name");
    return summary;
}

void keepKeys(TiXmlElement& profile, const app::Profile& stored)
{
    TiXmlElement saved("profile");
    stored.save(saved);
    const TiXmlElement* storedInfo = saved.FirstChildElement("profileinfo");
    TiXmlElement* info = profile.FirstChildElement("profileinfo");
    if (info == nullptr) {
        if (storedInfo == nullptr)
            return;
        // InsertBeforeChild needs a child to stand before, so an empty document takes the other
        // branch. Both insert a copy.
        if (profile.FirstChild() != nullptr)
            profile.InsertBeforeChild(profile.FirstChild(), *storedInfo);
        else
            profile.InsertEndChild(*storedInfo);
        return;
    }
    copyAttribute(*info, storedInfo, "uid");
    TiXmlElement* encryption = info->FirstChildElement("encryption");
    // The copies below must go to the element inside the document, which is what InsertEndChild
    // returns; the temporary is gone.
    if (encryption == nullptr)
        encryption = info->InsertEndChild(TiXmlElement("encryption"))->ToElement();
    const TiXmlElement* storedEncryption = child(storedInfo, "encryption");
    // recovery is not in the list and so stays as the caller's document has it.
    for (const char* name : {"doCrypt", "control", "controlTest", "salt", "iterations"})
        copyAttribute(*encryption, storedEncryption, name);
}

std::string redacted(const TiXmlDocument& document)
{
    // Works on a copy, so the masking never reaches the document the caller goes on using.
    TiXmlDocument copy(document);
    TiXmlElement* info = child(copy.RootElement(), "profileinfo");
    TiXmlElement* encryption = child(info, "encryption");
    redact(encryption, "control");
    redact(encryption, "controlTest");
    redact(child(info, "online"), "password");
    // One trace line: no line breaks.
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    copy.Accept(&printer);
    return printer.Str();
}

std::wstring setDefaultProfile(const std::wstring& profileXml, bool isDefault)
{
    TiXmlDocument document;
    parseArgument(document, profileXml);
    TiXmlElement* root = document.RootElement();
    TiXmlElement* login =
        root != nullptr && root->ValueStr() == "profile" ? child(child(root, "profileinfo"), "login") : nullptr;
    if (login == nullptr)
        return profileXml;
    TiXmlTools::SetElementAttribute(login, "isDefault", isDefault);
    return print(document);
}

} // namespace api
} // namespace qx
