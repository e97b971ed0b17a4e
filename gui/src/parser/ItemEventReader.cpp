/*
 * Reads an answer made up solely of "sync_item" events directly from its characters, without
 * building a DOM. readItemEvents hands the text to readAll, which checks the frame and calls
 * readFields for each event; both move one Scanner forward over the text. The accepted form is
 * much narrower than XML, and anything outside it, such as a comment, CDATA, a nested element or
 * an unexpected attribute, declines the whole answer. The result is all or nothing: false leaves
 * the list empty, and the caller has to read the answer another way. An event keeps its fields in
 * document order, duplicates included, and can be turned back into a DOM element.
 */
#include "parser/ItemEventReader.h"

#include <QDomDocument>

namespace qx {
namespace parser {

namespace {

// The field names of every item event: one shared string each.
const QString& sharedName(const QChar* begin, int size)
{
    // Strings returned from here share their buffer when copied, so the usual fields need no
    // allocation for their names. An empty result means the name is not among these; it cannot be
    // mistaken for a field name, since a scanned name has at least one character.
    static const QString names[] = {QStringLiteral("id"), QStringLiteral("status"), QStringLiteral("uri"),
                                    QStringLiteral("dataSize")};
    static const QString none;
    for (const QString& name : names)
        if (name.size() == size && QStringView(name) == QStringView(begin, size))
            return name;
    return none;
}

bool isBlank(QChar c)
{
    // A carriage return is left out on purpose of the form: neither skipBlanks nor text accepts
    // one, so an answer with CR LF line ends is declined instead of being given without XML's line
    // end normalisation.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

bool isNameStart(QChar c)
{
    // ASCII letters and the underscore only. A colon ends the name, so a prefixed tag such as
    // "a:b" fails at the next expected character.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
           c == QLatin1Char('.');
}

// A cursor over the answer; every step that does not find what the form
// asks for declines the whole document.
class Scanner {
  public:
    // Keeps bare pointers into the string, which must outlive the scanner and stay unmodified. The
    // same holds for the name pointers that name() hands out.
    explicit Scanner(const QString& text) : at_(text.constData()), end_(text.constData() + text.size()) {}

    bool atEnd() const { return at_ == end_; }
    void skipBlanks()
    {
        while (at_ != end_ && isBlank(*at_))
            ++at_;
    }
    bool take(QLatin1String literal)
    {
        // On a mismatch the cursor stays where it was, which lets callers try one literal after
        // another at the same place.
        if (!peek(literal))
            return false;
        at_ += literal.size();
        return true;
    }
    bool peek(QLatin1String literal) const
    {
        if (end_ - at_ < literal.size())
            return false;
        for (int i = 0; i < literal.size(); ++i)
            if (at_[i] != QLatin1Char(literal[i]))
                return false;
        return true;
    }
    // A name; its start and length.
    bool name(const QChar*& begin, int& size)
    {
        if (at_ == end_ || !isNameStart(*at_))
            return false;
        begin = at_;
        while (at_ != end_ && isNameChar(*at_))
            ++at_;
        size = static_cast<int>(at_ - begin);
        return true;
    }
    // <?xml version="1.0" encoding="..." ?>, the encoding and the blank
    // before the end optional.
    bool declaration()
    {
        // No declaration is fine and moves nothing. Once "<?xml" has been taken, the rest must
        // match to the end; a "standalone" part, for instance, is declined.
        if (!take(QLatin1String("<?xml")))
            return true;
        if (at_ == end_ || !isBlank(*at_))
            return false;
        skipBlanks();
        if (!take(QLatin1String("version=\"1.0\"")))
            return false;
        const QChar* before = at_;
        skipBlanks();
        // The cursor must have moved, so that an encoding directly behind the version's closing
        // quote is declined. The encoding's name is checked for form but not used, because the
        // answer is already decoded into a QString.
        if (at_ != before && take(QLatin1String("encoding=\""))) {
            if (at_ == end_ || !isNameStart(*at_))
                return false;
            while (at_ != end_ && isNameChar(*at_))
                ++at_;
            if (!take(QLatin1String("\"")))
                return false;
            skipBlanks();
        }
        return take(QLatin1String("?>"));
    }
    // The text up to the next "<", references replaced; empty when it is
    // white space only.
    bool text(QString& out)
    {
        // Scans without copying, and notes on the way whether the run holds references or anything
        // but blanks. Blanks around real text are kept: "  a " stays as it is. Running into the
        // end of the answer is not an error here; the caller's search for "</" then fails.
        const QChar* begin = at_;
        bool references = false;
        bool blank = true;
        while (at_ != end_ && *at_ != QLatin1Char('<')) {
            const ushort c = at_->unicode();
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0xFFFE || c == 0xFFFF)
                return false;
            if (c == '&')
                references = true;
            else if (c == '>' && at_ - begin >= 2 && at_[-1] == QLatin1Char(']') && at_[-2] == QLatin1Char(']'))
                return false;
            if (!isBlank(*at_))
                blank = false;
            ++at_;
        }
        if (blank) {
            out = QString();
            return true;
        }
        if (!references) {
            out = QString(begin, static_cast<int>(at_ - begin));
            return true;
        }
        return replaceReferences(begin, at_, out);
    }

  private:
    static bool replaceReferences(const QChar* from, const QChar* to, QString& out)
    {
        out.clear();
        // Enough for the result, since a reference of at least four characters becomes a single
        // one.
        out.reserve(static_cast<int>(to - from));
        bool blank = true;
        while (from != to) {
            if (*from != QLatin1Char('&')) {
                out += *from++;
                continue;
            }
            const QChar* semicolon = from + 1;
            // The search stops 12 characters behind the "&", so a stray ampersand in a long text
            // is declined quickly. A name can have up to 11 characters.
            while (semicolon != to && *semicolon != QLatin1Char(';') && semicolon - from < 12)
                ++semicolon;
            // The end must be tested first, as "to" may not be read as part of this text.
            if (semicolon == to || *semicolon != QLatin1Char(';'))
                return false;
            const QStringView name(from + 1, static_cast<int>(semicolon - from - 1));
            uint code = 0;
            if (name == QLatin1String("amp"))
                code = '&';
            else if (name == QLatin1String("lt"))
                code = '<';
            else if (name == QLatin1String("gt"))
                code = '>';
            else if (name == QLatin1String("quot"))
                code = '"';
            else if (name == QLatin1String("apos"))
                code = '\'';
            else if (name.size() > 1 && name[0] == QLatin1Char('#')) {
                bool ok = false;
                // "&#x41;" and "&#65;" both give "A". Only a small x marks hexadecimal; with a
                // capital one the x stays among the decimal digits and the conversion fails.
                const bool hexadecimal = name[1] == QLatin1Char('x');
                const QStringView digits = name.mid(hexadecimal ? 2 : 1);
                // toUInt would accept a leading plus sign, which a character reference may not
                // have.
                if (digits.isEmpty() || digits[0] == QLatin1Char('+') || digits[0] == QLatin1Char('-'))
                    return false;
                code = digits.toString().toUInt(&ok, hexadecimal ? 16 : 10);
                // Characters an XML text may hold, none that white space
                // rules would treat apart, and none beyond 16 bits, which
                // the DOM reading does not give whole.
                if (!ok || code < 0x21 || (code >= 0xD800 && code <= 0xDFFF) || code >= 0xFFFE)
                    return false;
            } else {
                return false;
            }
            out += QChar(static_cast<ushort>(code));
            blank = false;
            from = semicolon + 1;
        }
        for (const QChar c : out)
            if (!isBlank(c))
                blank = false;
        return !blank;
    }

    const QChar* at_;
    const QChar* end_;
};

// One <event type="sync_item"> after its opening tag, up to its end.
bool readFields(Scanner& in, ItemEvent& event)
{
    for (;;) {
        in.skipBlanks();
        // Must be tried before the bare "<", which would match the start of the closing tag and
        // consume it.
        if (in.take(QLatin1String("</event>")))
            return true;
        if (!in.take(QLatin1String("<")))
            return false;
        const QChar* begin = nullptr;
        int size = 0;
        if (!in.name(begin, size))
            return false;
        const QString& shared = sharedName(begin, size);
        const QString name = shared.isEmpty() ? QString(begin, size) : shared;
        // "<uri/>" and "<uri></uri>" both give an empty field. "<uri />" with a blank matches
        // neither this nor the ">" below and is declined.
        if (in.take(QLatin1String("/>"))) {
            event.add(name, QString());
            continue;
        }
        if (!in.take(QLatin1String(">")))
            return false;
        QString text;
        // The text ends at the next "<", and only a closing tag may follow, which is what rules
        // out nested elements, comments and CDATA.
        if (!in.text(text) || !in.take(QLatin1String("</")))
            return false;
        const QChar* closing = nullptr;
        int closingSize = 0;
        if (!in.name(closing, closingSize) || QStringView(closing, closingSize) != QStringView(begin, size) ||
            !in.take(QLatin1String(">")))
            return false;
        event.add(name, std::move(text));
    }
}

bool readAll(const QString& answer, QVector<ItemEvent>& events)
{
    Scanner in(answer);
    in.skipBlanks();
    if (!in.declaration())
        return false;
    in.skipBlanks();
    if (!in.take(QLatin1String("<events>")))
        return false;
    for (;;) {
        in.skipBlanks();
        if (in.take(QLatin1String("</events>")))
            break;
        // Compared character by character, so another event type, a further attribute or single
        // quotes declines the answer, including the events already read.
        if (!in.take(QLatin1String("<event type=\"sync_item\">")))
            return false;
        ItemEvent event;
        if (!readFields(in, event))
            return false;
        events.push_back(std::move(event));
    }
    in.skipBlanks();
    // Nothing but blanks may follow the root. An answer without events is declined too, although
    // it is well formed, so true from here means at least one event.
    return in.atEnd() && !events.isEmpty();
}

} // namespace

const QString& ItemEvent::first(QLatin1String name) const
{
    // Returned for a missing field, which makes it look the same as an empty one. Otherwise the
    // reference points into this event and lasts no longer than its field.
    static const QString none;
    for (const auto& field : fields_)
        if (field.first == name)
            return field.second;
    return none;
}

// Succeeds when the name occurs exactly once, an empty field included. With none or two, "text"
// keeps its former value, as it is written only after the whole list has been searched.
bool ItemEvent::only(QLatin1String name, QString& text) const
{
    const QString* found = nullptr;
    for (const auto& field : fields_) {
        if (field.first != name)
            continue;
        if (found != nullptr)
            return false;
        found = &field.second;
    }
    if (found == nullptr)
        return false;
    text = *found;
    return true;
}

// Rebuilds the event for code that works on DOM elements, with the fields in their original order
// and duplicates kept. An empty field becomes an element without a text node. The returned handle
// keeps the event and its fields alive after the local document is gone.
QDomElement ItemEvent::toElement() const
{
    QDomDocument document;
    QDomElement event = document.createElement(QStringLiteral("event"));
    event.setAttribute(QStringLiteral("type"), QStringLiteral("sync_item"));
    document.appendChild(event);
    for (const auto& field : fields_) {
        QDomElement element = document.createElement(field.first);
        if (!field.second.isEmpty())
            element.appendChild(document.createTextNode(field.second));
        event.appendChild(element);
    }
    return event;
}

bool readItemEvents(const QString& answer, QVector<ItemEvent>& events)
{
    // Cleared first, so that events from an earlier call never mix with the new ones.
    events.clear();
    // Wrapped answers are unwrapped by the general reading.
    if (answer.contains(QLatin1String("as_xml")) || !readAll(answer, events)) {
        // readAll may have stored several events before it met something it declines; they must
        // go, or a caller reading the answer again would have them twice.
        events.clear();
        return false;
    }
    return true;
}

} // namespace parser
} // namespace qx
