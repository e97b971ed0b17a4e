#pragma once
// A window's child by its object name, for the tests of windows:
// child<QLabel>(window, "titleLabel"). Null, with a warning that names it,
// when there is none, so a renamed widget fails its test with a reason.
//
// Threads: the GUI thread only.

#include <QLatin1String>
#include <QObject>
#include <QtGlobal>

namespace qx {
namespace test {

template <typename T>
T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (found == nullptr)
        qWarning("no child %s", name);
    return found;
}

} // namespace test
} // namespace qx
