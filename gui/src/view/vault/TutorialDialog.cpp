#include "view/vault/TutorialDialog.h"

#include "ui_TutorialWidget.h"
#include "view/vault/TutorialWidget.h"

#include <QCheckBox>
#include <QCloseEvent>

namespace qx {
namespace view {

TutorialDialog::TutorialDialog(bool notShowAgain, QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false)
{
    tutorialWidget_.reset(new TutorialWidget(notShowAgain, this));
    setOKCancelButton(OkButton);
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"),
                    QString());
    setWidget(tutorialWidget_, false);
    connect(this, &TutorialDialog::signal_languageChanged, tutorialWidget_.data(),
            &TutorialWidget::slot_localize);
    connect(tutorialWidget_.data(), &TutorialWidget::signal_addFilesClicked, this,
            &TutorialDialog::signal_addFileClicked);
    connect(tutorialWidget_.data(), &TutorialWidget::signal_notShowChanged, this,
            &TutorialDialog::signal_notShowChanged);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // The frame is modal; the ways it tells of (a drop on the window or on
    // the drop box, a paste) are open while it shows.
    setWindowModality(Qt::NonModal);
}

TutorialDialog::~TutorialDialog() = default;

void TutorialDialog::slot_localize()
{
    tutorialWidget_->slot_localize();
    emit signal_languageChanged();
}

void TutorialDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // What the user sees ticked is what is kept.
    emit signal_notShowChanged(tutorialWidget_->ui()->notShowCheckBox->isChecked());
    reject();
}

} // namespace view
} // namespace qx
