#pragma once
// Tree items as signal arguments (the item models' selection and
// initialisation signals): declared once here, registered by the models
// that emit them (registerTreeItemMetaTypes).

#include "model/TreeItem.h"

#include <QList>
#include <QMetaType>

Q_DECLARE_METATYPE(qx::model::TreeItem*)
Q_DECLARE_METATYPE(QList<qx::model::TreeItem*>)

namespace qx {
namespace model {

inline void registerTreeItemMetaTypes()
{
    static const bool registered = [] {
        // Under the names the signals are declared with, inside and
        // outside the namespace.
        qRegisterMetaType<TreeItem*>("qx::model::TreeItem*");
        qRegisterMetaType<TreeItem*>("TreeItem*");
        qRegisterMetaType<QList<TreeItem*> >("QList<qx::model::TreeItem*>");
        qRegisterMetaType<QList<TreeItem*> >("QList<TreeItem*>");
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace model
} // namespace qx
