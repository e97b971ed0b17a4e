/*
 * Puts the agreement widget into the window frame and maps the frame's one button to acceptance.
 * In acceptance mode each click on the box travels from the widget through slot_enableCancelButton
 * to the button's enabled state. The mode is fixed at construction and also picks the button's
 * text.
 */
#include "view/login/EulaDialog.h"

#include "view/frame/CloseControl.h"
#include "view/login/EulaWidget.h"

#include <QCloseEvent>

namespace qx {
namespace view {

EulaDialog::EulaDialog(const QString& textKey, bool acceptance, const QString& extraText,
                       const QString& headingKey, QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_eula(new EulaWidget(textKey, extraText, acceptance, headingKey)),
      m_acceptance(acceptance)
{
    m_eula->setFixedSize(650, 300);
    // The widget as a whole is fixed at 650 by 300; this lets the text area take the height left
    // inside it.
    m_eula->setFixedSizePolicy(false);
    m_eula->setContentsMargins(15, 5, 15, 0);

    setOKCancelButton(CancelButton);
    translateButton(QString(), buttonKey(), QString());
    if (m_acceptance) {
        // The widget reports clicks and not its starting state, so the button has to be disabled
        // here.
        activateCancelButton(false);
        connect(m_eula.data(), &EulaWidget::signal_checkEula, this, &EulaDialog::slot_enableCancelButton);
    }
    buttonsAlignRight();
    setWidget(m_eula, false);
    // Without a window manager nothing else leaves the agreement: the close
    // control rejects it, as any close does.
    showCloseControl(this, true);
}

EulaDialog::~EulaDialog() = default;

QString EulaDialog::buttonKey() const
{
    return m_acceptance ? QStringLiteral("QT_SYNC_BUTTON_NEXT") : QStringLiteral("QT_SYNC_IHM_DIALOG_OK");
}

void EulaDialog::slot_localize()
{
    m_eula->slot_localize();
    translateButton(QString(), buttonKey(), QString());
}

void EulaDialog::slot_quitApplication()
{
    close();
}

void EulaDialog::slot_clickCancelButton()
{
    accept();
}

void EulaDialog::showEvent(QShowEvent* event)
{
    emit signal_hidePleaseWait();
    // Goes straight to QDialog, past any show handling of the frame.
    QDialog::showEvent(event);
}

void EulaDialog::closeEvent(QCloseEvent* event)
{
    // QDialog's own handling: a close rejects.
    QDialog::closeEvent(event);
}

void EulaDialog::slot_enableCancelButton(bool enabled)
{
    activateCancelButton(enabled);
}

} // namespace view
} // namespace qx
