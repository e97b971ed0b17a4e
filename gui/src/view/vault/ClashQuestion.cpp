/*
 * Asks the user what to do about a taken name through three buttons and, if offered, a box that
 * extends the answer to later items. The constructor builds the box in a content widget of its
 * own, translates, sets the message and then has placeContent stack the message's label and the
 * box in one layout. A language change goes through slot_localize, which repeats that stacking
 * when needed.
 */
#include "view/vault/ClashQuestion.h"

#include "core/AppActionController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
        content_.reset(new QWidget);
        auto* column = new QVBoxLayout(content_.data());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* row = new QHBoxLayout;
        // In line with the message's text (the label's margin).
        row->setContentsMargins(20, 0, 20, 8);
        forAll_ = new QCheckBox;
        forAll_->setObjectName(QStringLiteral("forAll"));
        forAll_->setCursor(Qt::PointingHandCursor);
        row->addWidget(forAll_);
        column->addLayout(row);
    }
    ClashQuestion::slot_localize();
    setInfo(message, false);
    placeContent();
    // Refuse and Replace equal QDialog's Rejected (0) and Accepted (1); KeepBoth has a code of its
    // own, 2, so it ends the dialog through done().
    connect(this, &QxWindow::signal_clickNoButton, this, [this] { done(KeepBoth); });
    connect(this, &QxWindow::signal_windowClosed, this, &QDialog::reject);
}

bool ClashQuestion::isForAll() const
{
    return forAll_ != nullptr && forAll_->isChecked();
}

void ClashQuestion::makeKeepBothDefault()
{
    // The buttons are found by object name, and unless both exist nothing changes, so the dialog
    // is not left without a default.
    auto* replace = findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* keepBoth = findChild<QPushButton*>(QStringLiteral("noButton"));
    if (replace == nullptr || keepBoth == nullptr)
        return;
    // Neither by default nor when it has the focus.
    replace->setDefault(false);
    replace->setAutoDefault(false);
    keepBoth->setAutoDefault(true);
    keepBoth->setDefault(true);
}

void ClashQuestion::placeContent()
{
    if (content_.isNull())
        return;
    QLabel* text = label();
    const QSize textSize = text->size();
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    // The box as it will look: its style applied, its text set.
    forAll_->ensurePolished();
    // The box's row is last whether or not the label already stands above it, and its cached size
    // may date from before the style and text were set. A label of 300 by 40 and a row of 30 make
    // the content 300 by 70.
    QLayoutItem* row = column->itemAt(column->count() - 1);
    row->invalidate();
    content_->setFixedSize(textSize.width(), textSize.height() + row->sizeHint().height());
    // First: the label, the frame's content until now, leaves the frame.
    setWidget(content_);
    column->insertWidget(0, text);
    text->setMinimumSize(textSize);
    text->show();
    column->activate();
}

void ClashQuestion::slot_localize()
{
    MessageDialog::slot_localize();
    translateButton(replaceKey_, refuseKey_, QLatin1String(kKeepBothKey));
    if (auto* keepBoth = findChild<QPushButton*>(QStringLiteral("noButton")))
        keepBoth->setFixedWidth(keepBoth->sizeHint().width());
    if (forAll_ != nullptr)
        forAll_->setText(core::AppActionController::translate(QLatin1String(kForAllKey)));
    // Setting the message again made its label the frame's content.
    if (content_ && widget() != content_)
        placeContent();
}

} // namespace view
} // namespace qx
