/*
 * Translates small XML answers into settings on the mail options model or into folder entries.
 * Most readers stream the text token by token; parseGetSource strips the wrapper as plain text,
 * and parseGetSelectedItems needs the whole document to parse. Those that take a model check it
 * for null first, then hold a Batch while they call its setters, so the changes are grouped into
 * one update.
 */
#include "parser/SyncMailOptionsParser.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <functional>

namespace qx {
namespace parser {

namespace {

const QString kWrapper = QStringLiteral("as_xml");

// One batch of the model around the changes of a reader.
class Batch {
  public:
    // The model must not be null, which is why the readers test it before they create a batch.
    explicit Batch(model::SyncMailOptionsModel* model) : model_(model) { model_->beginUpdate(); }
    // Closing the batch in the destructor covers early returns too, such as the one inside
    // parseOWAConfiguration's loop.
    ~Batch() { model_->endUpdate(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

  private:
    model::SyncMailOptionsModel* model_;
};

// Hands every element but the wrapper, with its text, to the visitor, up to
// the end of the text or its first fault.
void forEachElementText(const QString& text, const std::function<void(const QString&, const QString&)>& visit)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        // The wrapper's start tag is passed over without consuming its content, so the next tokens
        // are its children. <as_xml><mail>true</mail></as_xml> thus gives one visit, ("mail",
        // "true").
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() == kWrapper)
            continue;
        const QString name = reader.name().toString();
        // Reads through the matching end tag and drops nested elements, so these are neither
        // visited themselves nor part of the value.
        const QString value = reader.readElementText(QXmlStreamReader::SkipChildElements);
        // An element cut off by a fault is not handed on, since its text may be incomplete.
        if (reader.hasError())
            break;
        visit(name, value);
    }
}

// Returns 0 for an unknown name, so that or-ing the result into a mask changes nothing.
unsigned long kindBit(const QString& name)
{
    using Model = model::SyncMailOptionsModel;
    if (name == QLatin1String("mail"))
        return Model::KIND_MAIL;
    if (name == QLatin1String("contact"))
        return Model::KIND_CONTACT;
    if (name == QLatin1String("calendar"))
        return Model::KIND_CALENDAR;
    if (name == QLatin1String("task"))
        return Model::KIND_TASK;
    if (name == QLatin1String("note"))
        return Model::KIND_NOTE;
    if (name == QLatin1String("post"))
        return Model::KIND_POST;
    return 0;
}

} // namespace

void SyncMailOptionsParser::parseOWAConfiguration(model::SyncMailOptionsModel* model, const QString& text)
{
    if (model == nullptr)
        return;
    const Batch batch(model);
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("exchange"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        model->setOWAConfig(attributes.value(QLatin1String("email")).toString(),
                            attributes.value(QLatin1String("url")).toString(),
                            attributes.value(QLatin1String("login")).toString(),
                            attributes.value(QLatin1String("passwd")).toString(),
                            attributes.value(QLatin1String("port")).toInt());
        // Only the first match counts; whatever follows it, even malformed text, is not read.
        return;
    }
}

void SyncMailOptionsParser::parseFolders(QList<model::MailerFolderItem>& folders, const QString& text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("child"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // The loop advances one token at a time, so "child" elements nested in others are reached
        // as well, including those below a skipped item. The result is a flat list in document
        // order, with parentId carrying the hierarchy.
        if (attributes.value(QLatin1String("itemtype")) != QLatin1String("ITEM_FOLDER"))
            continue;
        model::MailerFolderItem folder;
        folder.id = attributes.value(QLatin1String("id")).toString();
        folder.parentId = attributes.value(QLatin1String("idParent")).toString();
        folder.name = attributes.value(QLatin1String("name")).toString();
        folder.childType = attributes.value(QLatin1String("childType")).toString();
        folders << folder;
    }
}

void SyncMailOptionsParser::parseGetSource(model::SyncMailOptionsModel* model, QString text)
{
    if (model == nullptr)
        return;
    // The lazy match ends at the first ">", so the opening tag goes with its attributes while the
    // content stays: <as_xml a="1">outlook</as_xml> becomes "outlook". The dot also matches line
    // breaks, for a tag spread over several lines.
    static const QRegularExpression opening(QStringLiteral("<as_xml.*?>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    text.remove(opening);
    text.remove(QStringLiteral("</as_xml>"));
    text = text.trimmed();
    const bool known = text == QLatin1String("outlook_express") || text == QLatin1String("outlook") ||
                       text == QLatin1String("windows_mail") || text == QLatin1String("exchange");
    const Batch batch(model);
    model->setSelectedSource(known ? text : QString());
}

void SyncMailOptionsParser::parseGetAvailableSources(model::SyncMailOptionsModel* model, const QString& text)
{
    if (model == nullptr)
        return;
    const Batch batch(model);
    model->clearAvailableSource();
    // Added before the visits so that the choice of no source comes first in the list.
    model->addAvailableSource(QString());
    forEachElementText(text, [model](const QString& name, const QString& value) {
        if (value == QLatin1String("true"))
            model->addAvailableSource(name);
    });
}

void SyncMailOptionsParser::parseGetSelectedItems(model::SyncMailOptionsModel* model, const QString& text)
{
    if (model == nullptr)
        return;
    // QDom keeps what it read before a fault: a text that is not XML
    // counts as no document.
    QDomDocument document;
    const QDomElement wrapper =
        document.setContent(text) ? document.firstChildElement(kWrapper) : QDomElement();
    // Compares the untrimmed text, so "true" with spaces around it does not count. A null wrapper
    // has no children and makes each answer false.
    const auto chosen = [&wrapper](const char* kind) {
        const QDomElement element = wrapper.firstChildElement(QLatin1String(kind));
        return !element.isNull() && element.text() == QLatin1String("true");
    };
    const Batch batch(model);
    // Each kind is set to true or false, so a choice left from an earlier answer is withdrawn.
    model->syncMail(chosen("mail"));
    model->syncCalendar(chosen("calendar"));
    model->syncContact(chosen("contact"));
    model->syncTask(chosen("task"));
    model->syncNote(chosen("note"));
    model->syncPost(chosen("post"));
}

void SyncMailOptionsParser::parseGetSupportedItems(model::SyncMailOptionsModel* model, const QString& text)
{
    if (model == nullptr)
        return;
    unsigned long kinds = 0;
    forEachElementText(text, [&kinds](const QString& name, const QString& value) {
        // Mail and calendar both "true" give 2 | 64 = 66; a repeated element sets the same bit
        // again.
        if (value == QLatin1String("true"))
            kinds |= kindBit(name);
    });
    const Batch batch(model);
    model->setSupportedItems(static_cast<int>(kinds));
}

} // namespace parser
} // namespace qx
