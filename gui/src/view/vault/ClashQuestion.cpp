#include "view/vault/ClashQuestion.h"

#include "core/AppActionController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace qx {
namespace view {

namespace {

const char kKeepBothKey[] = "QT_QJ_CLASH_KEEP_BOTH";
const char kForAllKey[] = "QT_QJ_CLASH_FOR_ALL";

} // namespace

ClashQuestion::ClashQuestion(const QString& message, const QString& replaceKey, const QString& refuseKey,
                             bool offerForAll, QWidget* parent)
    : MessageDialog(parent), replaceKey_(replaceKey), refuseKey_(refuseKey)
{
    setTypeTitleMessage(Warning);
    setOKCancelButton(OkNoCancelButtons);
    if (offerForAll) {
        forAll_ = new QCheckBox(this);
        forAll_->setObjectName(QStringLiteral("forAll"));
        forAll_->setCursor(Qt::PointingHandCursor);
        // Left of the frame's buttons, in their row.
        if (auto* row = findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_3")))
            row->insertWidget(0, forAll_);
    }
    ClashQuestion::slot_localize();
    setInfo(message, false);
    connect(this, &QxWindow::signal_clickNoButton, this, [this] { done(KeepBoth); });
    connect(this, &QxWindow::signal_windowClosed, this, &QDialog::reject);
}

bool ClashQuestion::isForAll() const
{
    return forAll_ != nullptr && forAll_->isChecked();
}

void ClashQuestion::slot_localize()
{
    MessageDialog::slot_localize();
    translateButton(replaceKey_, refuseKey_, QLatin1String(kKeepBothKey));
    if (auto* keepBoth = findChild<QPushButton*>(QStringLiteral("noButton")))
        keepBoth->setFixedWidth(keepBoth->sizeHint().width());
    if (forAll_ != nullptr)
        forAll_->setText(core::AppActionController::translate(QLatin1String(kForAllKey)));
}

} // namespace view
} // namespace qx
