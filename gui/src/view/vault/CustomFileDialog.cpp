#include "view/vault/CustomFileDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

namespace qx {
namespace view {
namespace widget {

CustomFileDialog::CustomFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter)
    : QFileDialog(parent, caption, directory, filter)
{
    // Exactly one option: Qt's own dialog. Its widgets exist only then, and
    // no desktop portal replaces it.
    setOptions(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::AnyFile);
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")))
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (auto* tree = findChild<QTreeView*>()) {
        tree->setSelectionMode(QAbstractItemView::MultiSelection);
        // Size, kind and date whole in the detail view (Qt's widths clip
        // them in most fonts); the name takes the rest.
        const int widths[] = {0, 100, 110, 210};
        for (int column = 1; column < 4 && column < tree->header()->count(); ++column)
            tree->header()->resizeSection(column, widths[column]);
    }

    // Qt names the accept button "Open" while a folder is selected (its
    // accept would enter it); here the folder is taken, so the button keeps
    // the caller's text. Connected after Qt's own updates, so it runs last.
    const auto keepAcceptText = [this] {
        QDialogButtonBox* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (accept != nullptr && !m_acceptText.isEmpty())
            accept->setText(m_acceptText);
    };
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, keepAcceptText);
    if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) {
        if (list->selectionModel() != nullptr)
            connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, keepAcceptText);
    }
}

void CustomFileDialog::translateButton(const QString& acceptText, const QString& rejectText)
{
    m_acceptText = acceptText;
    setLabelText(QFileDialog::Accept, acceptText);
    setLabelText(QFileDialog::Reject, rejectText);
}

void CustomFileDialog::accept()
{
    // QFileDialog's own accept would open a selected folder and check the
    // typed name; the selection is what the user chose.
    QDialog::accept();
}

} // namespace widget
} // namespace view
} // namespace qx
