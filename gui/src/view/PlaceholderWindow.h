#pragma once
// The one window the program shows until its start-up and flow controllers
// exist: the program's name and version.

#include <QWidget>

#include <memory>

namespace Ui {
class PlaceholderWindow;
}

namespace qx {
namespace view {

class PlaceholderWindow : public QWidget {
    Q_OBJECT

  public:
    explicit PlaceholderWindow(QWidget* parent = nullptr);
    ~PlaceholderWindow() override;

  public slots:
    void slot_localize();

  private:
    std::unique_ptr<Ui::PlaceholderWindow> ui;
};

} // namespace view
} // namespace qx
