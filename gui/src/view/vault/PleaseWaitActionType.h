#pragma once
// Why the vault's please-wait pop-up is shown: a plain wait, or files being
// added to the vault (the pop-up then offers its stop button).

#include <QMetaType>

namespace qx {
namespace view {

enum PleaseWaitActionType : int { PleaseWaitSimple = 0, PleaseWaitDrop = 1 };

} // namespace view
} // namespace qx

Q_DECLARE_METATYPE(qx::view::PleaseWaitActionType)
