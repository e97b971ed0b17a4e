/*
 * Gives a frame a visible button to close it. showCloseControl() tries the header's button first
 * and otherwise creates one on the frame's content; drawCross() gives both the same look. Only the
 * corner button is connected here, to the frame's quit slot. Each call that reaches
 * addCornerCloseControl() makes a new button, so one call per content is enough.
 */
#include "view/frame/CloseControl.h"

#include "core/AppActionController.h"
#include "view/frame/QxWindow.h"

#include <QIcon>
#include <QPushButton>

namespace qx {
namespace view {

const char* const kCornerCloseName = "pageCloseButton";

namespace {

// White on dark bands and on the header; dark on a light content.
const char* const kCloseCross = ":/res/images/Lockvane/page_close.png";
const char* const kDarkCloseCross = ":/res/images/Lockvane/page_close_dark.png";

void drawCross(QPushButton* control, bool dark)
{
    control->setIcon(QIcon(QLatin1String(dark ? kDarkCloseCross : kCloseCross)));
    // In the 24 pixel corner button a 16 pixel cross leaves 4 pixels on each side.
    control->setIconSize(QSize(16, 16));
    control->setToolTip(core::AppActionController::translate(QStringLiteral("QT_SYNC_IHM_DIALOG_CLOSE")));
    control->setCursor(Qt::PointingHandCursor);
}

// Tests isHidden() and not isVisible(), because a header in a frame not yet shown is not visible
// either, though it will be.
QWidget* visibleHeader(QxWindow* frame)
{
    QWidget* header = frame->findChild<QWidget*>(QStringLiteral("containerHeader"));
    return header != nullptr && !header->isHidden() ? header : nullptr;
}

} // namespace

QPushButton* showHeaderCloseControl(QxWindow* frame)
{
    QWidget* header = visibleHeader(frame);
    if (header == nullptr)
        return nullptr;
    auto* close = header->findChild<QPushButton*>(QStringLiteral("closeButton"));
    if (close == nullptr)
        return nullptr;
    frame->setCloseButtonVisible(true);
    drawCross(close, false);
    return close;
}

// The content is the button's parent and deletes it.
QPushButton* addCornerCloseControl(QxWindow* frame, QWidget* content, bool onLight)
{
    auto* control = new QPushButton(content);
    control->setObjectName(QLatin1String(kCornerCloseName));
    // Without focus or auto-default, the button stays out of the Tab order and Enter in a dialog
    // does not press it.
    control->setFocusPolicy(Qt::NoFocus);
    control->setAutoDefault(false);
    control->setFixedSize(24, 24);
    drawCross(control, onLight);
    // A content 600 wide puts the button at x = 600 - 24 - 8 = 568, y = 8. This is worked out
    // once, so the content needs its final width before the call.
    control->move(content->width() - control->width() - kCornerControlMargin, kCornerControlMargin);
    QObject::connect(control, &QPushButton::clicked, frame, &QxWindow::slot_quitApplication);
    // Raised above its siblings, then shown explicitly, because a child added to a visible parent
    // stays hidden until then.
    control->raise();
    control->show();
    return control;
}

QPushButton* showCloseControl(QxWindow* frame, bool onLight)
{
    if (QPushButton* header = showHeaderCloseControl(frame))
        return header;
    const QSharedPointer<QWidget> content = frame->widget();
    // Null when the frame has neither a shown header nor a content.
    return content.isNull() ? nullptr : addCornerCloseControl(frame, content.data(), onLight);
}

} // namespace view
} // namespace qx
