/*
 * Turns the engine's XML answers into a value with an error flag, code, criticity and message.
 * Texts go to readText(), which looks for a status answer first and an error document second;
 * elements that are already parsed go to the element form of fromErrorCode(). Both roads share
 * failedStatus() and errorElement() for failures. Empty or unrecognised input comes out as the
 * default result, a success.
 */
#include "core/RequestResult.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>

namespace qx {
namespace core {

namespace {

const QString kSuccess = QStringLiteral("SUCCESS");
const QString kFatal = QStringLiteral("FATAL");

// The failed "status" element's code and message, from the children of
// `holder` (the document element, or the status element itself).
RequestResult failedStatus(const QDomElement& holder)
{
    // The criticity is SUCCESS although the error flag is true, so a failure must be recognised by
    // the flag. A missing errorCode gives an empty code, not "0".
    return RequestResult::fromValue(holder.firstChildElement(QStringLiteral("errorCode")).text(), kSuccess,
                                    holder.firstChildElement(QStringLiteral("errorMessage")).text(), true);
}

// The element's own text: its text children only, not its elements' texts.
QString ownText(const QDomElement& element)
{
    // QDomElement::text() would also gather nested texts: "FAILED" followed by an errorCode child
    // of 5 would read "FAILED5" and match nothing.
    QString text;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling())
        if (node.isText())
            text += node.toText().data();
    return text;
}

RequestResult errorElement(const QDomElement& element)
{
    // An error element without attributes still counts as an error, with code "0" and criticity
    // FATAL.
    return RequestResult::fromValue(element.attribute(QStringLiteral("code"), QStringLiteral("0")),
                                    element.attribute(QStringLiteral("criticity"), kFatal), element.text(), true);
}

} // namespace

RequestResult::RequestResult()
    : error(false), message(), code(QStringLiteral("0")), criticity(kSuccess)
{
}

RequestResult::~RequestResult() = default;

RequestResult RequestResult::fromValue(const QString& code, const QString& criticity, const QString& message,
                                       bool isError)
{
    RequestResult result;
    result.code = code;
    result.criticity = criticity;
    result.message = message;
    result.error = isError;
    return result;
}

RequestResult RequestResult::fromXml(const QString& text)
{
    QDomDocument document;
    bool parsed = false;
    return fromXml(text, &document, &parsed);
}

RequestResult RequestResult::fromXml(const QString& text, QDomDocument* document, bool* parsed)
{
    // Each opening wrapper up to its first ">", also when the engine broke
    // the line inside it.
    static const QRegularExpression opening(QStringLiteral("<as_xml.*?>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString bare = text;
    // The match is lazy, so it stops at the wrapper's own ">" and leaves the elements inside
    // intact.
    if (bare.contains(QLatin1String("<as_xml")))
        bare.remove(opening);
    bare.remove(QStringLiteral("</as_xml>"));
    // Trimming matters because an XML declaration must stand at the very start of the text. A
    // wrapper holding only blanks becomes empty and reads as success.
    return readText(bare.trimmed(), *document, *parsed);
}

RequestResult RequestResult::fromXml(const QDomElement& element)
{
    return fromErrorCode(element);
}

RequestResult RequestResult::fromErrorCode(const QString& text)
{
    QDomDocument document;
    bool parsed = false;
    return readText(text, document, parsed);
}

RequestResult RequestResult::readText(const QString& text, QDomDocument& document, bool& parsed)
{
    parsed = false;
    if (text.isEmpty())
        return RequestResult();
    // A status answer is never read as an error document, even when it also
    // holds "<error".
    if (text.contains(QLatin1String("<status>"))) {
        // Tells that a parse was attempted, not that it succeeded: it stays true for malformed
        // text, and the document is then empty.
        parsed = true;
        if (!document.setContent(text)) {
            document = QDomDocument();
            return RequestResult();
        }
        const QDomElement root = document.documentElement();
        // Here the code and message are siblings of the status element: a root holding status
        // FAILED and errorCode 5 gives an error with code "5".
        if (!root.isNull() && root.firstChildElement(QStringLiteral("status")).text() == QLatin1String("FAILED"))
            return failedStatus(root);
        return RequestResult();
    }
    if (text.contains(QLatin1String("<error"))) {
        parsed = true;
        if (!document.setContent(text)) {
            document = QDomDocument();
            // Unlike a malformed status answer, which reads as success, a malformed error document
            // is itself reported as an error.
            return fromValue(QStringLiteral("0"), kFatal, QStringLiteral("Wrong formatted XML"), true);
        }
        const QDomElement root = document.documentElement();
        // The search for "<error" also hits longer tag names and nested elements; only a root
        // named exactly "error" counts, anything else is a success.
        if (!root.isNull() && root.tagName() == QLatin1String("error"))
            return errorElement(root);
    }
    return RequestResult();
}

RequestResult RequestResult::fromErrorCode(const QDomElement& element)
{
    if (element.isNull())
        return RequestResult();
    if (element.tagName() == QLatin1String("status")) {
        // In this form the code and message are children of the status element, so only its own
        // text can be compared.
        if (ownText(element) == QLatin1String("FAILED"))
            return failedStatus(element);
        return RequestResult();
    }
    if (element.tagName() == QLatin1String("error"))
        return errorElement(element);
    return RequestResult();
}

} // namespace core
} // namespace qx
