#include "core/AppActionController.h"

#include "branding/BrandingSingleton.h"
#include "core/LanguageUtils.h"

#include <QGuiApplication>
#include <QXmlStreamReader>

#include <qxBackup.h>

#include <string>

namespace qx {
namespace core {

std::mutex AppActionController::s_mutex;

QSharedPointer<AppActionController> AppActionController::getInstance()
{
    static const QSharedPointer<AppActionController> instance(new AppActionController);
    return instance;
}

QString AppActionController::translate(const QString& key)
{
    if (key.isEmpty())
        return QString();
    const std::wstring wideKey = key.toStdWString();
    std::lock_guard<std::mutex> lock(s_mutex);
    // The answer lives in the engine's buffer until the next call, so it is
    // copied before the lock is released.
    const wchar_t* text = qxAPP_Translate(wideKey.c_str());
    return text ? QString::fromWCharArray(text).trimmed() : QString();
}

void AppActionController::getApplicationInfo(const QString& applicationName, QString& alias,
                                             QString& branding)
{
    alias.clear();
    branding.clear();
    const std::wstring wideName = applicationName.toStdWString();
    QString answer;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        const wchar_t* text = qxAPP_GetAppInfo(wideName.c_str());
        if (text)
            answer = QString::fromWCharArray(text);
        qxAPP_ClearLastError();
    }
    // The answer is the element alone; a refusal answers the error document,
    // which holds no such element.
    QXmlStreamReader reader(answer);
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("appInfo")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            alias = attributes.value(QLatin1String("alias")).toString();
            branding = attributes.value(QLatin1String("branding")).toString();
            return;
        }
    }
}

void AppActionController::setMetaTag(const QString& tag, const QString& value)
{
    const std::wstring wideTag = tag.toStdWString();
    const std::wstring wideValue = value.toStdWString();
    std::lock_guard<std::mutex> lock(s_mutex);
    qxAPP_SetMetaTag(wideTag.c_str(), wideValue.c_str());
}

const QString& AppActionController::getLanguage() const
{
    return language;
}

void AppActionController::setLanguage(const QString& code)
{
    QString chosen = LanguageUtils::langueToString(LANG_EN);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QMap<int, QString> supported = edition.isNull() ? QMap<int, QString>() : edition->supportedLanguage();
    if (supported.isEmpty() || supported.contains(LanguageUtils::stringToLangue(code)))
        chosen = code;
    language = chosen;
    const std::wstring wideCode = chosen.toStdWString();
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        qxAPP_SetLanguage(wideCode.c_str());
        qxAPP_ClearLastError();
    }
    QGuiApplication::setLayoutDirection(language == QLatin1String("AR") ? Qt::RightToLeft : Qt::LeftToRight);
}

bool AppActionController::isManagerInstalled()
{
    QString answer;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        const wchar_t* text = qxAPP_IsManagerInstalled();
        if (text)
            answer = QString::fromWCharArray(text);
        qxAPP_ClearLastError();
    }
    return answer.contains(QLatin1String("installed=\"true\""));
}

void AppActionController::eventCallback(const wchar_t* event, void* /*userData*/)
{
    if (event == nullptr)
        return;
    // The engine's text lives only during this call.
    const QString text = QString::fromWCharArray(event);
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("event"))
            continue;
        if (reader.attributes().value(QLatin1String("type")) == QLatin1String("engine_started")) {
            const QSharedPointer<AppActionController> controller = getInstance();
            // Queued: the receivers live on the GUI thread, and the engine
            // holds its callback lock while this runs.
            QMetaObject::invokeMethod(controller.data(), "signal_engineAppStarted", Qt::QueuedConnection);
        }
        return;
    }
}

} // namespace core
} // namespace qx
