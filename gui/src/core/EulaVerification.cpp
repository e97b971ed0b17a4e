#include "core/EulaVerification.h"

#include "core/SettingsPaths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

namespace qx {
namespace core {

EulaVerification::EulaVerification(QString folder)
{
    const QString separator = QDir::separator();
    filePath_ = folder + (folder.endsWith(separator) ? QString() : separator) + QStringLiteral("eula.xml");
    init();
}

void EulaVerification::init()
{
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        oldEulaVersion_ = QStringLiteral("0");
        return;
    }
    // Given the bytes, the parser decodes them by the declaration's encoding
    // (UTF-8 without one), so what setEulaVersion writes reads back the same.
    document_.setContent(file.readAll());
    file.close();
    const QDomElement eula = document_.firstChildElement(QStringLiteral("eula"));
    if (!eula.isNull())
        oldEulaVersion_ = eula.attribute(QStringLiteral("version"), QStringLiteral("0"));
}

void EulaVerification::setEulaVersion(QString version)
{
    newEulaVersion_ = version;
    oldEulaVersion_ = version;
    QDomElement eula = document_.firstChildElement(QStringLiteral("eula"));
    if (eula.isNull()) {
        eula = document_.createElement(QStringLiteral("eula"));
        eula.setAttribute(QStringLiteral("version"), version);
        document_.appendChild(eula);
    } else {
        eula.setAttribute(QStringLiteral("version"), version);
    }
    // The vault edition's file is made 0600 first: the save keeps its mode.
    keepSettingsFilePrivate(filePath_);
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    document_.save(stream, 1, QDomNode::EncodingFromDocument);
    stream.flush();
    if (stream.status() != QTextStream::Ok) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace core
} // namespace qx
