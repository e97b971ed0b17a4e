#pragma once
// The licence agreement in the window frame, with one button at the right.
// In acceptance mode the button reads Next ("QT_SYNC_BUTTON_NEXT") and is
// enabled only while the acceptance box is ticked; in OK mode it reads OK
// ("QT_SYNC_IHM_DIALOG_OK") and there is no box. Either way the button
// accepts.
//
// The button is the frame's Cancel button, whose slot this class turns into
// acceptance. Any other way of closing (the window system, the close
// control: the header's close button with its cross, or a cross over the
// agreement's top right corner where a low screen takes the header away)
// ends exec() as Rejected, without the frame's signal_windowClosed; Escape
// does nothing.
//
// The constructor sets the button's text only; the creator calls
// slot_localize() before showing the dialog. signal_hidePleaseWait() is
// emitted each time it is shown.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>
#include <QString>

namespace qx {
namespace view {

class EulaWidget;

class EulaDialog : public QxWindow {
    Q_OBJECT

  public:
    // The agreement text key, acceptance mode, the extra text, the heading
    // key and the parent.
    EulaDialog(const QString& textKey, bool acceptance, const QString& extraText, const QString& headingKey,
               QWidget* parent = nullptr);
    ~EulaDialog() override;

    QSharedPointer<EulaWidget> eulaWidget() const { return m_eula; }
    bool isAcceptanceMode() const { return m_acceptance; }

  signals:
    void signal_hidePleaseWait();

  public slots:
    void slot_localize();
    void slot_quitApplication() override;

  protected slots:
    void slot_clickCancelButton() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void slot_enableCancelButton(bool enabled);

  private:
    QString buttonKey() const;

    QSharedPointer<EulaWidget> m_eula;
    const bool m_acceptance;
};

} // namespace view
} // namespace qx
