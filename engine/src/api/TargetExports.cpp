// The target and inclusion functions: rules applied to the caller's targets
// document, and the three functions that change the rules of the current
// profile in memory.

#include "api/Documents.h"
#include "api/Export.h"
#include "api/UrisRoot.h"
#include "app/Application.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "options/Target.h"
#include "options/TargetCollection.h"
#include "tools/TiXmlTools.h"

#include <qxBackup.h>

#include <tinyxml.h>

#include <memory>

using qx::app::Application;
using qx::options::TargetCollection;
namespace api = qx::api;

namespace {

// The top-level element of that name, or null.
TiXmlElement* topLevel(TiXmlDocument& document, const char* name)
{
    TiXmlElement* root = document.RootElement();
    // RootElement is null when the document holds no element, so an empty document and a root of
    // another name give the same null.
    return root != nullptr && root->ValueStr() == name ? root : nullptr;
}

// The collection of a targets document, or api::Failed.
std::shared_ptr<TargetCollection> collectionOf(const wchar_t* targetsXml)
{
    TiXmlDocument document;
    api::parseArgument(document, api::text(targetsXml));
    const TiXmlElement* targets = topLevel(document, "targets");
    if (targets == nullptr)
        throw api::Failed();
    auto collection = std::make_shared<TargetCollection>();
    collection->load(*targets);
    return collection;
}

// <?xml ... ?> and the root of that name written as a target: the URI as
// its text, include="false" only when the answer is no.
std::wstring targetAnswer(const char* rootName, const std::wstring& uri, bool yes)
{
    TiXmlDocument document;
    api::declare(document);
    TiXmlElement root(rootName);
    qx::options::Target(uri, yes).save(root);
    // InsertEndChild stores a copy of the element, so the root has to be complete before this
    // call; later changes to the local one would not be printed.
    document.InsertEndChild(root);
    return api::print(document);
}

// Applies one inclusion or exclusion to the caller's document and prints the whole document back.
// The rules live in a local collection for the length of the call, so the current profile is not
// involved; the caller has to pass the returned text in again to build up several changes.
const wchar_t* includeOrExcludeTargetUri(const wchar_t* targetsXml, const wchar_t* uri, bool include)
{
    // Shared by both functions: each answer replaces the other's.
    static std::wstring answer;
    api::ExportShape shape;
    shape.context = L" from IncludeOrExcludeTargetUri";
    shape.message = L"Bad targets";
    return api::runExport(shape, [&]() -> const wchar_t* {
        TiXmlDocument document;
        api::parseArgument(document, api::text(targetsXml));
        const std::wstring value = api::text(uri);
        TiXmlElement* targets = topLevel(document, "targets");
        if (targets == nullptr)
            throw api::Failed();
        TargetCollection collection;
        collection.load(*targets);
        if (include)
            collection.includeUri(value);
        else
            collection.excludeUri(value);
        // Clear deletes the root's children but leaves its attributes. It must come after load,
        // which reads those children, and before save, or the old rules would stay in the document
        // beside the new ones.
        targets->Clear();
        collection.save(*targets);
        return api::keep(answer, api::print(document));
    });
}

// The comparison is exact, so "mailer" in small letters, like any other text, selects FILE.
qx::options::SyncRuleType ruleType(const wchar_t* type)
{
    return api::text(type) == L"MAILER" ? qx::options::MAILER : qx::options::FILE;
}

// As with ruleType, one exact word selects the special case and everything else falls to LOCAL.
qx::options::SyncRuleLocation ruleLocation(const wchar_t* location)
{
    return api::text(location) == L"ONLINE" ? qx::options::ONLINE : qx::options::LOCAL;
}

// The target collection of the current profile's rule, made when missing.
std::shared_ptr<TargetCollection> currentRuleTargets(const wchar_t* type, const wchar_t* location)
{
    const qx::options::SyncRuleType t = ruleType(type);
    const qx::options::SyncRuleLocation l = ruleLocation(location);
    const std::shared_ptr<qx::options::Options> options = Application::getInstance().getProfile().getConfig();
    // Callers change the returned collection and store nothing back, so this has to be the rule's
    // own collection and not a copy of it.
    return options->setSyncRule(t, l)->getTargetCollection();
}

} // namespace

QX_EXPORT const wchar_t* qxBackup_IncludeTargetUri(const wchar_t* targetsXml, const wchar_t* uri)
{
    QX_LOG_FUNCTION(log);
    return includeOrExcludeTargetUri(targetsXml, uri, true);
}

QX_EXPORT const wchar_t* qxBackup_ExcludeTargetUri(const wchar_t* targetsXml, const wchar_t* uri)
{
    QX_LOG_FUNCTION(log);
    return includeOrExcludeTargetUri(targetsXml, uri, false);
}

// The answer is a document and not a flag: for a URI that is not included, the "target" root
// carries include="false" and the URI as its text. The targets are parsed afresh on each call, so
// nothing is remembered between calls except the answer's text.
QX_EXPORT const wchar_t* qxBackup_IsUriIncluded(const wchar_t* targetsXml, const wchar_t* uri)
{
    static std::wstring answer;
    api::ExportShape shape;
    shape.context = L" from IsUriIncluded";
    shape.ready = api::Ready::CheckWithContext;
    shape.message = L"Bad targets";
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::shared_ptr<TargetCollection> collection = collectionOf(targetsXml);
        const std::wstring value = api::text(uri);
        return api::keep(answer, targetAnswer("target", value, collection->isUriIncluded(value)));
    });
}

// Same course as qxBackup_IsUriIncluded, but the question is about what lies below the URI, and
// the root is named "children". Each function has its own static answer, so one does not overwrite
// the text of the other.
QX_EXPORT const wchar_t* qxBackup_HasChildrenUriIncluded(const wchar_t* targetsXml, const wchar_t* uri)
{
    static std::wstring answer;
    api::ExportShape shape;
    shape.context = L" from HasChildrenUriIncluded";
    shape.ready = api::Ready::CheckWithContext;
    shape.message = L"Bad targets";
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::shared_ptr<TargetCollection> collection = collectionOf(targetsXml);
        const std::wstring value = api::text(uri);
        return api::keep(answer, targetAnswer("children", value, collection->hasChildrenUriIncluded(value)));
    });
}

// Answers for many URIs at once: the targets are loaded a single time, then each URI is put to the
// same collection with three questions. A caller with a long list avoids parsing the targets again
// for each URI.
QX_EXPORT const wchar_t* qxBackup_GetUriInclusionState(const wchar_t* targetsXml, const wchar_t* urisXml)
{
    static std::wstring answer;
    api::ExportShape shape;
    shape.traceName = "qxBackup_GetUriInclusionState";
    shape.context = L" from GetUriInclusionState";
    shape.ready = api::Ready::CheckWithoutContext;
    shape.message = L"[qxBackup_GetUriInclusionState] Invalid targets";
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::shared_ptr<TargetCollection> collection = collectionOf(targetsXml);
        // Placed between the two parses so that a failure from here on is put down to the uris,
        // while one in collectionOf still falls under the shape's message about targets. Moving it
        // up would blame the wrong argument.
        api::setLastError(L"1", L"FATAL", L"[qxBackup_GetUriInclusionState] Invalid uris");
        TiXmlDocument request;
        api::parseArgument(request, api::text(urisXml));
        const TiXmlElement* uris = topLevel(request, "uris");
        if (uris == nullptr)
            throw api::Failed();
        api::UrisRoot root;
        // A list that breaks off does not fail the call. With the children uri, uri, note, uri,
        // load keeps the first two, and the answer then holds two nodes, in the order of the
        // request.
        root.load(*uris);
        // The reference matters: the answers are written into the nodes of root, which root.save
        // reads afterwards. With a copy, each node would be saved with its three initial false
        // values.
        for (api::UriNode& node : root.nodes) {
            node.included = collection->isUriIncluded(node.uri);
            node.hasChildrenIncluded = collection->hasChildrenUriIncluded(node.uri);
            node.hasChildrenExcluded = collection->hasChildrenUriExcluded(node.uri);
        }
        // The answer starts from a new document, so other attributes or elements of the request
        // are not echoed.
        TiXmlDocument document;
        api::declare(document);
        TiXmlElement saved("uris");
        root.save(saved);
        document.InsertEndChild(saved);
        return api::keep(answer, api::print(document));
    });
}

// The parameter ruleType hides the function of the same name inside this body, so the raw texts go
// to currentRuleTargets, which converts them. The same holds for the two functions below.
QX_EXPORT void qxBackup_OptionsAddTarget(const wchar_t* ruleType, const wchar_t* location, const wchar_t* uri,
                                         bool include)
{
    api::ExportShape shape;
    shape.pending = api::Pending::Ignore;
    shape.failureMessage = L"qxBackup_OptionsAddTarget raised an exception";
    shape.keepChannel = true;
    api::runExport(shape, [&]() -> const wchar_t* {
        const std::shared_ptr<TargetCollection> targets = currentRuleTargets(ruleType, location);
        // One call serves both kinds of rule, because the flag travels inside the Target; the
        // document functions choose between includeUri and excludeUri instead.
        targets->add(qx::options::Target(api::text(uri), include));
        // The callback type demands a text; this function returns nothing, so the value is
        // dropped.
        return L"";
    });
}

QX_EXPORT void qxBackup_OptionsClearTargets(const wchar_t* ruleType, const wchar_t* location)
{
    api::ExportShape shape;
    shape.pending = api::Pending::Ignore;
    shape.failureMessage = L"qxBackup_OptionsClearTargets raised an exception";
    shape.keepChannel = true;
    api::runExport(shape, [&]() -> const wchar_t* {
        // Inclusions and exclusions go together, since both are targets of the one collection.
        // Only that type and location is emptied, and the rule itself is not removed here.
        currentRuleTargets(ruleType, location)->clear();
        return L"";
    });
}

QX_EXPORT int qxBackup_OptionsIsTargetIncluded(const wchar_t* ruleType, const wchar_t* location,
                                               const wchar_t* uri)
{
    // Written by the callback through its reference capture, as its last real step. If that step
    // is not reached the value stays 0, the same number as for a URI that is not included.
    int included = 0;
    api::ExportShape shape;
    shape.pending = api::Pending::Ignore;
    shape.failureMessage = L"qxBackup_OptionsIsTargetIncluded raised an exception";
    shape.keepChannel = true;
    api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring value = api::text(uri);
        included = currentRuleTargets(ruleType, location)->isUriIncluded(value) ? 1 : 0;
        return L"";
    });
    return included;
}
