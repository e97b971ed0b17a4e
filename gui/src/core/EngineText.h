#pragma once
// Texts across the engine's boundary: arguments go as wide strings; an
// answer lives in the engine's buffer only until the next call of the same
// export, so it is copied at once (a null answer is the empty text).

#include <QString>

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

} // namespace core
} // namespace qx
