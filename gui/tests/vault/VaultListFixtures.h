#pragma once
// The vault's folders as the fake engine reads them: device items under a
// parent id ("SPFS:/V/A/" for the path A of the vault V), the read events
// handed through the controller's poller, the path bar's name answers, and
// the file-list model entered into a vault folder. Shared by the vault
// list, path bar and controller tests and the screenshot.

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/FileListModelLockvane.h"
#include "vault/VaultRows.h"

#include <QDomDocument>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace vaultlist {

const QString kDeviceRoot = QStringLiteral("SPFS:");
const QString kVault = QStringLiteral("MyVault");

// The id of the folder or file at that path below the device root ("" is
// the root, "SPFS:", as the engine names it as a parent; "MyVault/Docs" a
// folder).
inline QString idOf(const QString& path)
{
    return path.isEmpty() ? kDeviceRoot : kDeviceRoot + QLatin1Char('/') + path + QLatin1Char('/');
}

inline QString itemXml(const QString& parentPath, const QString& name, bool file)
{
    const QString path = parentPath.isEmpty() ? name : parentPath + QLatin1Char('/') + name;
    return QString("<item><id>%1</id><name>%2</name><parent>%3</parent><leaf>%4</leaf><uri>/%5</uri>"
                   "<size>2048</size><lastModification>20110305T140709</lastModification>%6</item>")
        .arg(idOf(path).toHtmlEscaped(), name.toHtmlEscaped(), idOf(parentPath).toHtmlEscaped(),
             file ? "true" : "false", path.toHtmlEscaped(), file ? "" : "<hasChildren>true</hasChildren>");
}

// "name" of a folder, "name.ext" (a dot) of a file.
inline QString itemsXml(const QString& parentPath, const QStringList& names)
{
    QString items;
    for (const QString& name : names)
        items += itemXml(parentPath, name, name.contains(QLatin1Char('.')));
    return items;
}

// The events through one poller tick of the controller; the fake answers
// no events afterwards.
inline void deliver(const QStringList& events)
{
    qx::fake::setAnswer("qxBackup_GetEvents",
                        qx::fake::Answer(("<events>" + events.join(QString()) + "</events>").toStdWString()));
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
    qx::fake::setAnswer("qxBackup_GetEvents", qx::fake::Answer(L"<events/>"));
}

// The whole read of a folder's children.
inline void readFolder(const QString& parentPath, const QStringList& names)
{
    const QString parent = idOf(parentPath).toHtmlEscaped();
    deliver({QString("<event type=\"read_item_begin\" parentId=\"%1\"/>").arg(parent),
             QString("<event type=\"read_item_info\" parentId=\"%1\"><items>%2</items></event>")
                 .arg(parent, itemsXml(parentPath, names)),
             QString("<event type=\"read_item_end\" parentId=\"%1\"/>").arg(parent)});
}

// The device root's id, and readItems answering the name of each id asked
// for (its last path component; an unknown form answers an error).
inline void scriptDevice()
{
    // The engine's form: the DAO's name alone.
    qx::fake::setAnswer("qxBackup_GetDeviceFileSystemDaoRoot", qx::fake::Answer(L"SPFS"));
    qx::fake::setAnswer("qxBackup_ReadItems", [](const qx::fake::Call& call) {
        QDomDocument request;
        request.setContent(QString::fromStdWString(call.args.at(0)));
        QString items;
        const QDomNodeList ids = request.elementsByTagName(QStringLiteral("id"));
        for (int i = 0; i < ids.size(); ++i) {
            const QString id = ids.at(i).toElement().text();
            if (!id.startsWith(kDeviceRoot))
                return qx::fake::Answer::error(L"65540", L"MEDIUM", L"no such item");
            const QString name = id.section(QLatin1Char('/'), -2, -2);
            items +=
                "<item><id>" + id.toHtmlEscaped() + "</id><name>" + name.toHtmlEscaped() + "</name></item>";
        }
        return qx::fake::Answer(("<items>" + items + "</items>").toStdWString());
    });
}

// A fresh fake engine, controller and test edition with the device
// scripted; false when no controller could be made.
inline bool startFakeDevice()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest();
    if (qx::core::BackupActionController::getInstance().isNull())
        return false;
    scriptDevice();
    qx::fake::clearCalls();
    return true;
}

// A model that has entered the vault's folder, whose children are listed.
inline QSharedPointer<qx::model::FileListModelLockvane> enteredModel(const QStringList& children)
{
    QSharedPointer<qx::model::FileListModelLockvane> model(new qx::model::FileListModelLockvane(kVault));
    readFolder(QString(), {kVault, QStringLiteral("Other")});
    readFolder(kVault, children);
    return model;
}

} // namespace vaultlist
