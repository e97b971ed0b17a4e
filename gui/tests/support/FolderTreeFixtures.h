#pragma once
// What the tests and samples of the folder trees share: the engine's
// folder items of the computer's tree ("LHOSTPFS"), one read's events,
// the engine's inclusion answers, and a local rule with given targets.

#include "fakeengine/FakeEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/SyncRule.h"

#include <QDomDocument>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace qx {
namespace test {

// A folder of the computer's tree: id "LHOSTPFS:<path>/", its URI the path.
inline QString localFolderItem(const QString& path, bool hasChildren = true)
{
    return QString("<item><id>LHOSTPFS:%1/</id><name>%2</name><leaf>false</leaf><uri>%1</uri>"
                   "<hasChildren>%3</hasChildren></item>")
        .arg(path, path.section('/', -1), hasChildren ? "true" : "false");
}

// The events of one read of a folder's children: begin, the items, end.
inline QString readEvents(const QString& parent, const QString& items)
{
    return QString("<event type=\"read_item_begin\" parentId=\"%1\"/>"
                   "<event type=\"read_item_info\" parentId=\"%1\"><items>%2</items></event>"
                   "<event type=\"read_item_end\" parentId=\"%1\"/>")
        .arg(parent, items);
}

// The state of a URI in the engine's inclusion answer.
enum class Inclusion { Unchecked, Checked, Partial };

// A script of qxBackup_GetUriInclusionState answering each asked URI with
// the state the function gives it.
inline fake::Script inclusionAnswer(const std::function<Inclusion(const QString&)>& stateOf)
{
    return [stateOf](const fake::Call& call) {
        QDomDocument request;
        request.setContent(QString::fromStdWString(call.args.at(1)));
        QString answer = "<uris>";
        const QDomNodeList uris = request.documentElement().childNodes();
        for (int i = 0; i < uris.count(); ++i) {
            const QString uri = uris.at(i).toElement().text();
            const Inclusion state = stateOf(uri);
            answer +=
                QString(
                    "<uri included=\"%1\" hasChildrenIncluded=\"%2\" hasChildrenExcluded=\"false\">%3</uri>")
                    .arg(state == Inclusion::Unchecked ? "false" : "true",
                         state == Inclusion::Partial ? "true" : "false", uri.toHtmlEscaped());
        }
        return fake::Answer((answer + "</uris>").toStdWString());
    };
}

// Options whose current rule is a file rule of that location with these
// targets.
inline QSharedPointer<model::BackupOptionsModel> optionsWithTargets(model::SyncRuleLocation location,
                                                                    const QStringList& targets)
{
    const QSharedPointer<model::BackupOptionsModel> options(new model::BackupOptionsModel);
    options->addSyncRule(QSharedPointer<model::SyncRule>(new model::SyncRule(location, model::FILE)));
    options->selectSyncRuleLocation(location);
    QDomDocument document;
    QDomElement list = document.createElement("targets");
    for (const QString& target : targets) {
        QDomElement element = document.createElement("target");
        element.appendChild(document.createTextNode(target));
        list.appendChild(element);
    }
    options->setTargets(list.childNodes());
    return options;
}

inline QSharedPointer<model::BackupOptionsModel> localOptionsWithTargets(const QStringList& targets)
{
    return optionsWithTargets(model::LOCAL, targets);
}

} // namespace test
} // namespace qx
