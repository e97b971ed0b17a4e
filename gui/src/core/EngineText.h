#pragma once
// Texts across the engine's boundary: arguments go as wide strings; an
// answer lives in the engine's buffer only until the next call of the same
// export, so it is copied at once (a null answer is the empty text).

#include "core/RequestResult.h"

#include <QString>

#include <qxBackup.h>

#include <string>

namespace qx {
namespace core {

inline std::wstring toEngine(const QString& text)
{
    return text.toStdWString();
}

inline QString fromEngine(const wchar_t* answer)
{
    return answer ? QString::fromWCharArray(answer) : QString();
}

// Whether a backup-channel answer reads as an error; the engine's pending
// error is then cleared.
inline bool clearedError(const QString& answer)
{
    if (!RequestResult::fromXml(answer).isError())
        return false;
    qxBackup_ClearLastError();
    return true;
}

} // namespace core
} // namespace qx
