/*
 * Parses in one forward pass: parse() moves a single stream reader to the root element, picks a
 * branch by the root's type, and a branch that needs more reads on from there, through lastText()
 * for one text or through its own loop for the download figures. The reader cannot go back, so
 * such a branch gets one chance at the rest of the event. Reading ends before the model is called,
 * so a text that breaks off halfway still delivers what was found up to there.
 */
#include "parser/UpdateParser.h"

#include "model/DownloadUpdateModel.h"

#include <QXmlStreamReader>

namespace qx {
namespace parser {

namespace {

// The text of the last element of that name after the reader's position.
QString lastText(QXmlStreamReader& reader, const QString& name)
{
    // readElementText leaves the reader at the element's end tag and takes in its children, so an
    // inner element of the same name adds to the outer one's text and is not found separately.
    QString found;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == name)
            found = reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return found;
}

// Empty text, stray characters or a value beyond 64 bits fail the conversion and give 0: " 2048 "
// is 2048, "12 KB" is 0.
unsigned long number(const QString& text)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok, 10);
    return ok ? static_cast<unsigned long>(value) : 0;
}

} // namespace

void UpdateParser::parse(QSharedPointer<model::DownloadUpdateModel> model, const QString& text)
{
    if (model.isNull())
        return;
    QXmlStreamReader reader(text);
    // The declaration, white space or a comment may come first.
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (!reader.isStartElement())
        return;
    // Attributes belong to the reader's current token, so the type is copied before a branch moves
    // on.
    const QString type = reader.attributes().value(QLatin1String("type")).toString();

    if (type == QLatin1String("update_download_info")) {
        unsigned long size = 0, downloaded = 0, rate = 0, timeLeft = 0;
        int percent = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            const QStringRef name = reader.name();
            if (name == QLatin1String("size"))
                size = number(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            else if (name == QLatin1String("downloaded"))
                downloaded = number(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            else if (name == QLatin1String("rate"))
                rate = number(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            else if (name == QLatin1String("timeleft"))
                timeLeft = number(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            else if (name == QLatin1String("percent"))
                percent = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toInt();
        }
        // One call after the whole event is read, so the order of the child elements does not
        // matter.
        model->setNewProgression(size, downloaded, percent, rate, timeLeft);
    } else if (type == QLatin1String("update_proposedownload")) {
        model->sendSignalUpdateAvailable();
    } else if (type == QLatin1String("update_proposeinstall")) {
        model->sendSignalProposeInstall(lastText(reader, QStringLiteral("filepath")));
    } else if (type == QLatin1String("update_noupdate")) {
        model->sendSignalNoUpdateAvailable();
    } else if (type == QLatin1String("update_download_end")) {
        model->sendSignalDownloadDone(lastText(reader, QStringLiteral("filepath")));
    } else if (type == QLatin1String("update_download_error")) {
        model->sendSignalDownloadError(lastText(reader, QStringLiteral("error")));
    } else if (type == QLatin1String("update_check_error")) {
        // Searches the raw event, tags included and case-sensitively, not the text of one element;
        // other check errors are passed over without a call.
        if (text.contains(QLatin1String("connect to update server")))
            model->sendSignalUpdateConnectionFailed();
    }
}

} // namespace parser
} // namespace qx
