#pragma once
// The dialog in which the user picks files and folders together to put into
// the vault: Qt's own file dialog (never the system's, nor a desktop
// portal), in which several entries of either kind are selected at once and
// taken as they are selected. The accept button accepts at once: a selected
// folder is returned instead of being opened, typed names are not checked,
// and selectedFiles() answers the selection, files and folders alike. The
// accept button keeps its text whatever is selected.
//
// The caller builds it on its stack, sets its title and button texts
// (translateButton, texts already translated), runs exec() and reads
// selectedFiles() after acceptance.
//
// Threads: the GUI thread only.

#include <QFileDialog>

namespace qx {
namespace view {
namespace widget {

class CustomFileDialog : public QFileDialog {
  public:
    CustomFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter);

    void translateButton(const QString& acceptText, const QString& rejectText);

    void accept() override;

  private:
    QString m_acceptText;
};

} // namespace widget
} // namespace view
} // namespace qx
