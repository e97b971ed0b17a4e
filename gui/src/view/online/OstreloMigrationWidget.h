#pragma once
// The notice to users of the former online backup service: the service is
// replaced by the current one; a button to create an account there
// (signal_createAccount) and a link to the page where the former service's
// data can still be fetched. The link opens itself in the desktop's browser.
//
// slot_localize() translates every text and builds the link again from the
// edition's redirect page "ostrelodata" in the current interface language,
// so a change of language changes the address too.
//
// Nothing in the program opens the notice yet (the online flow controller's
// signal_displayMigrationDialog() stays unconnected); OstreloMigrationDialog
// is its window.
//
// Threads: the GUI thread only.

#include <QWidget>

#include <memory>

namespace Ui {
class OstreloMigrationWidget;
}

namespace qx {
namespace view {

class OstreloMigrationWidget : public QWidget {
    Q_OBJECT

  public:
    explicit OstreloMigrationWidget(QWidget* parent);
    ~OstreloMigrationWidget() override;


  signals:
    void signal_createAccount();

  public slots:
    void slot_localize();

  private:
    std::unique_ptr<Ui::OstreloMigrationWidget> m_ui;
};

} // namespace view
} // namespace qx
