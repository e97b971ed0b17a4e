/*
 * Shows the application's name and version, read from QCoreApplication whenever slot_localize()
 * runs; the constructor runs it once, after setupUi() has made the labels.
 */
#include "view/PlaceholderWindow.h"

#include "ui_PlaceholderWindow.h"

#include <QCoreApplication>

namespace qx {
namespace view {

PlaceholderWindow::PlaceholderWindow(QWidget* parent) : QWidget(parent), ui(new Ui::PlaceholderWindow)
{
    ui->setupUi(this);
    slot_localize();
}

// Defined here because unique_ptr needs the complete Ui class to delete it.
PlaceholderWindow::~PlaceholderWindow() = default;

void PlaceholderWindow::slot_localize()
{
    const QString name = QCoreApplication::applicationName();
    setWindowTitle(name);
    ui->nameLabel->setText(name);
    ui->versionLabel->setText(QCoreApplication::applicationVersion());
}

} // namespace view
} // namespace qx
