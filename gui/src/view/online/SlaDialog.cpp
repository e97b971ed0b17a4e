/*
 * Puts the terms form in a frame with OK and Cancel and connects the two. The form's tick drives
 * the OK button, and a click on OK reads the country from the form and emits it. Texts are set by
 * slot_localize(), which also resizes the frame; makeForController calls it, other creators must
 * do so themselves.
 */
#include "view/online/SlaDialog.h"

#include "view/online/SlaWidget.h"

#include <QCloseEvent>
#include <QLayout>

namespace qx {
namespace view {

SlaDialog::SlaDialog(QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_form(new SlaWidget(this))
{
    setOKCancelButton(OkCancelButtons);
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"),
                    QString());
    setWidget(m_form, false);
    connect(m_form.data(), &SlaWidget::signal_slaToggled, this, &SlaDialog::slot_slaToggled);
    // The form's box starts unticked and signals only changes, so the first state is set here.
    activateOkButton(false);
    setFooterVisible(false, false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    connect(this, &QxWindow::signal_clickOkButton, this, &SlaDialog::slot_okButtonClicked);
}

SlaDialog::~SlaDialog() = default;

QDialog* SlaDialog::makeForController(QWidget* parent, std::function<void(const QString&)> countryChosen)
{
    auto* dialog = new SlaDialog(parent);
    dialog->slot_localize();
    connect(dialog, &SlaDialog::signal_okButtonClicked, dialog,
            [chosen = std::move(countryChosen)](const QString& country) {
                // An empty std::function would throw when called.
                if (chosen)
                    chosen(country);
            });
    return dialog;
}

void SlaDialog::slot_localize()
{
    m_form->slot_localize();
    // The frame is fixed: it takes the height the new texts need.
    m_form->ensurePolished();
    // Wrapped text needs more height at a smaller width, so the width is settled first and the
    // height computed from it. Polishing beforehand makes the measures use the style sheet's
    // fonts.
    const int width = qMax(m_form->width(), m_form->minimumSizeHint().width());
    QLayout* layout = m_form->layout();
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : m_form->sizeHint().height();
    m_form->resize(width, qMax(height, m_form->minimumSizeHint().height()));
    resizeMe();
    emit signal_languageChanged();
}

void SlaDialog::slot_slaToggled(bool ticked)
{
    activateOkButton(ticked);
}

void SlaDialog::slot_okButtonClicked()
{
    emit signal_okButtonClicked(m_form->getSelectedCountry());
}

void SlaDialog::closeEvent(QCloseEvent* event)
{
    // As the event is refused, the dialog ends only through reject(), which gives the modal run
    // its result.
    event->ignore();
    reject();
}

} // namespace view
} // namespace qx
