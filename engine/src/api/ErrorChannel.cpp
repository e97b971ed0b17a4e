/*
 * Holds a pending error both as separate fields and as the document rendered from them. set and
 * appendContext prepare a second ErrorChannel and move it over the current one as their last step,
 * so an exception on the way leaves the old document pending. An empty m_text is what marks a
 * channel as having no error.
 */
#include "api/ErrorChannel.h"

#include "tools/Strings.h"

#include <tinyxml.h>

#include <stdexcept>

namespace qx {
namespace api {

namespace {

// narrow answers "???" for text it cannot convert; an error text must not
// silently become that.
std::string utf8(const std::wstring& text)
{
    const std::string bytes = tools::narrow(text);
    if (bytes == "???" && text != L"???")
        throw std::invalid_argument("not valid text");
    return bytes;
}

} // namespace

ErrorChannel& ErrorChannel::backup()
{
    // Lives from the library's load to its unload, like the answers it holds.
    static ErrorChannel channel;
    return channel;
}

ErrorChannel& ErrorChannel::application()
{
    static ErrorChannel channel;
    return channel;
}

void ErrorChannel::set(const std::wstring& code, const std::wstring& criticity, const std::wstring& message)
{
    // Starts without contexts, so storing an error again, even the same one, drops those appended
    // to the previous document.
    ErrorChannel next;
    if (m_made.text.empty() || code != m_made.code || criticity != m_made.criticity || message != m_made.message) {
        next.m_code = tools::narrow(code);
        next.m_criticity = tools::narrow(criticity);
        next.m_message = tools::narrow(message);
        next.render();
        // Kept before any context is appended, so m_made.text is the bare document.
        next.m_made = Made{code, criticity, message, next.m_code, next.m_criticity, next.m_message, next.m_text};
    } else {
        next.m_code = m_made.narrowCode;
        next.m_criticity = m_made.narrowCriticity;
        next.m_message = m_made.narrowMessage;
        next.m_text = m_made.text;
        // Moved only after the fields above were copied out of it; moved earlier, it would have
        // nothing left to copy.
        next.m_made = std::move(m_made);
    }
    *this = std::move(next);
}

void ErrorChannel::appendContext(const std::wstring& context)
{
    if (m_text.empty())
        return;
    const std::string bytes = utf8(context);
    // Only the last context is compared: A, A, B, A is kept as A, B, A.
    if (m_contexts.size() >= kMaxContexts || (!m_contexts.empty() && m_contexts.back() == bytes))
        return;
    ErrorChannel next(*this);
    next.m_contexts.push_back(bytes);
    next.render();
    *this = std::move(next);
}

void ErrorChannel::clear()
{
    m_text.clear();
    m_code.clear();
    m_criticity.clear();
    m_message.clear();
    m_contexts.clear();
}

void ErrorChannel::render()
{
    TiXmlDocument document;
    // LinkEndChild hands each new node to its parent, so the document frees the whole tree when it
    // goes out of scope.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    TiXmlElement* error = new TiXmlElement("error");
    error->SetAttribute("code", m_code);
    error->SetAttribute("criticity", m_criticity);
    error->LinkEndChild(new TiXmlText(m_message));
    for (const std::string& context : m_contexts)
        error->LinkEndChild(new TiXmlText(context));
    document.LinkEndChild(error);
    TiXmlPrinter printer;
    document.Accept(&printer);
    m_text = tools::widen(printer.Str());
}

} // namespace api
} // namespace qx
