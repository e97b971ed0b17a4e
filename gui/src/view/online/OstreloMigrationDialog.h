#pragma once
// The former-service notice (OstreloMigrationWidget) in the window frame,
// without the frame's buttons, with its footer where the edition's frames
// have one. The create-account button
// ends a modal run Accepted; a close from the window system ends it
// Rejected; what follows is the opener's choice. slot_localize() translates
// the notice and emits signal_languageChanged(); the constructor runs it.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>

namespace qx {
namespace view {

class OstreloMigrationWidget;

class OstreloMigrationDialog : public QxWindow {
    Q_OBJECT

  public:
    explicit OstreloMigrationDialog(QWidget* parent);
    ~OstreloMigrationDialog() override;

    OstreloMigrationWidget* panel() const { return m_panel.data(); }

  signals:
    void signal_languageChanged();

  public slots:
    void slot_localize();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QSharedPointer<OstreloMigrationWidget> m_panel;
};

} // namespace view
} // namespace qx
