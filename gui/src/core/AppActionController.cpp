#include "core/AppActionController.h"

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

} // namespace core
} // namespace qx
