#pragma once
// The rows of the vault's file list by name: shared by the tests over the
// fake engine and over the real one.

#include "model/FileListModelLockvane.h"

#include <QModelIndex>
#include <QStringList>

namespace vaultlist {

inline QStringList rowNames(const qx::model::FileListModelLockvane& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row, 0)).toString();
    return names;
}

// Invalid when no row has that name.
inline QModelIndex rowNamed(const qx::model::FileListModelLockvane& model, const QString& name)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, 0)).toString() == name)
            return model.index(row, 0);
    return QModelIndex();
}

} // namespace vaultlist
