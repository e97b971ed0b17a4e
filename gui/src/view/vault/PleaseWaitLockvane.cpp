#include "view/vault/PleaseWaitLockvane.h"

#include "core/AppActionController.h"
#include "view/frame/InputGate.h"
#include "view/frame/ProgressAnimWidget.h"

#include <QLabel>
#include <QPushButton>

namespace qx {
namespace view {

PleaseWaitLockvane::PleaseWaitLockvane()
    : PleaseWaitDialog(nullptr), textLabel_(nullptr), spinner_(nullptr), actionType_(PleaseWaitSimple),
      stopButton_(nullptr), gate_(new InputGate(this))
{
    // The pop-up has the size of the edition's please-wait picture.
    const int w = width();
    const int h = height();

    spinner_ =
        new ProgressAnimWidget(this, QString(), QStringLiteral(":res/images/Lockvane/circle.png"), QString());
    spinner_->setFixedSize(53, 53);
    spinner_->move(w / 2 - 26, h / 2 - 26);
    spinner_->start();

    textLabel_ = new QLabel(this);
    textLabel_->setGeometry(0, 0, w, h);
    textLabel_->setAlignment(Qt::AlignCenter);
    textLabel_->setWordWrap(true);
    textLabel_->hide();

    stopButton_ = new QPushButton(this);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setText(core::AppActionController::translate(QStringLiteral("QT_SYNC_IHM_DIALOG_STOP")));
    const int buttonWidth = stopButton_->sizeHint().width();
    stopButton_->setGeometry(w / 2 - buttonWidth / 2, h / 2 + 46, buttonWidth, 20);
    connect(stopButton_, &QPushButton::clicked, this, &PleaseWaitLockvane::slot_resendAction);
    stopButton_->hide();
}

PleaseWaitLockvane::~PleaseWaitLockvane() = default;

void PleaseWaitLockvane::showPleaseWait(bool showText, PleaseWaitActionType type)
{
    // An add's wait lets further drops through (held by the owner), which
    // Qt refuses to every window a modal one blocks.
    const Qt::WindowModality modality = type == PleaseWaitDrop ? Qt::NonModal : Qt::ApplicationModal;
    if (windowModality() != modality) {
        if (isVisible())
            hide();
        setWindowModality(modality);
    }
    textLabel_->setVisible(showText);
    actionType_ = type;
    stopButton_->setVisible(type == PleaseWaitDrop);
    stopButton_->setEnabled(true);
    PleaseWaitDialog::showPleaseWait(false);
    followGate();
}

void PleaseWaitLockvane::setDropTargets(const QList<QWidget*>& targets)
{
    gate_->setDropTargets(targets);
}

bool PleaseWaitLockvane::isGateOpen() const
{
    return gate_->isOpen();
}

void PleaseWaitLockvane::followGate()
{
    gate_->setOpen(isVisible() && actionType_ == PleaseWaitDrop);
}

void PleaseWaitLockvane::editRemainingFiles(const QString& text)
{
    textLabel_->setText(text);
    repaint();
}

void PleaseWaitLockvane::slot_resendAction()
{
    // A click that Qt delivers after the button was disabled (queued
    // input) must not send a second stop for the same wait.
    if (!stopButton_->isEnabled())
        return;
    stopButton_->setEnabled(false);
    emit signal_stopButtonClicked(actionType_);
}

void PleaseWaitLockvane::showEvent(QShowEvent* event)
{
    spinner_->start();
    PleaseWaitDialog::showEvent(event);
    followGate();
}

void PleaseWaitLockvane::hideEvent(QHideEvent* event)
{
    spinner_->stop();
    PleaseWaitDialog::hideEvent(event);
    followGate();
}

} // namespace view
} // namespace qx
