/*
 * Divides a screen into numbered slots and puts notification pop-ups into them. The constructor
 * computes the grid once; display then lets trayFactory take a slot and build the window, shows it
 * and connects its signals. When the pop-up closes, slot_finalizeTray frees the slot, while
 * popups_ keeps the window until its number is reused or the pool is destroyed. The used flags and
 * popups_ are therefore separate records: a free slot may still hold a closed pop-up.
 */
#include "view/tray/NotificationPoolManager.h"

#include "core/Screens.h"
#include "view/tray/CustomSystray.h"

#include <QSystemTrayIcon>

namespace qx {
namespace view {

NotificationPoolManager::NotificationPoolManager(QSystemTrayIcon* trayIcon, int)
    : QObject(trayIcon), trayIcon_(trayIcon)
{
    initMatrix();
}

NotificationPoolManager::~NotificationPoolManager()
{
    // Pop-ups are windows of their own, not children.
    for (const QPointer<CustomSystray>& popup : popups_)
        delete popup.data();
}

void NotificationPoolManager::initMatrix()
{
    int popupWidth = 0;
    int popupHeight = 0;
    {
        // Never shown, only measured; the block destroys it as soon as its size is known.
        const CustomSystray blank(QString(), QString(), SYSTRAY_INFORMATION, 0, QPoint(0, 0), 5000);
        popupWidth = blank.width();
        popupHeight = blank.height();
    }
    const core::ScreenLayout layout = core::Screens::layout();
    // Everything is reset before the early return, so without a screen the grid is empty and
    // trayFactory falls back to slot 0. The size check also protects the divisions below.
    matrix_.clear();
    rowCount_ = columnCount_ = 0;
    slotRect_ = QRect();
    placement_ = 0;
    if (layout.screens.isEmpty() || popupWidth <= 0 || popupHeight <= 0)
        return;

    const QRect icon = core::Screens::trayIconGeometry(trayIcon_);
    int chosen = 0;
    if (icon.isValid() && layout.screens.size() >= 2) {
        for (int i = 0; i < layout.screens.size(); ++i) {
            const core::ScreenInfo& screen = layout.screens.at(i);
            if (screen.geometry.width() > screen.available.width() ||
                screen.geometry.height() > screen.available.height()) {
                chosen = i;
                break;
            }
        }
    }
    const core::ScreenInfo& screen = layout.screens.at(chosen);
    const QPoint origin = screen.geometry.topLeft();
    const int sw = screen.geometry.width();
    const int sh = screen.geometry.height();
    const int aw = screen.available.width();
    const int ah = screen.available.height();
    const int dw = sw - aw;
    const int dh = sh - ah;

    if (!icon.isValid())
        placement_ = 0;
    else if (ah == sh)
        placement_ = icon.left() - origin.x() <= sw / 2 ? 2 : 3;
    else
        placement_ = icon.top() - origin.y() <= sh / 2 ? 0 : 1;

    QPoint first;
    // Leftwards and upwards are the defaults; a case changes only the step that differs.
    int columnStep = -popupWidth;
    int rowStep = -popupHeight;
    switch (placement_) {
    case 0:
        first = QPoint(sw - popupWidth, dh);
        rowStep = popupHeight;
        break;
    case 1:
        first = QPoint(sw - popupWidth, ah - popupHeight);
        break;
    case 2:
        first = QPoint(dw, sh - popupHeight);
        columnStep = popupWidth;
        break;
    default:
        first = QPoint(sw - popupWidth - dw, sh - popupHeight);
        break;
    }
    first += origin;
    slotRect_ = QRect(first, QSize(popupWidth, popupHeight));
    // On a 1920 x 1080 screen at the origin with a 40 high bottom panel, placement 1 and pop-ups
    // of 300 x 100 give 10 rows and 6 columns. Slot 0 is at (1620, 940), slot 1 above it at (1620,
    // 840) and slot 10 to its left at (1320, 940). A remainder too small for a pop-up stays
    // unused.
    rowCount_ = qMax(0, ah / popupHeight);
    columnCount_ = qMax(0, aw / popupWidth);
    matrix_.resize(rowCount_ * columnCount_);
    for (int c = 0; c < columnCount_; ++c)
        for (int r = 0; r < rowCount_; ++r)
            matrix_[c * rowCount_ + r].position = first + QPoint(c * columnStep, r * rowStep);
}

// Returns a hidden pop-up without connections. A caller other than display must connect
// signal_closed to slot_finalizeTray, or the slot stays taken.
QPointer<CustomSystray> NotificationPoolManager::trayFactory(const QString& title, const QString& text,
                                                             SysTrayType type, int durationMs)
{
    int id = 0;
    QPoint position(0, 0);
    bool found = false;
    // Fills a row across its columns before the next row, though numbers run down the columns:
    // with 10 rows the second pop-up gets number 10, not 1.
    for (int r = 0; r < rowCount_ && !found; ++r) {
        for (int c = 0; c < columnCount_ && !found; ++c) {
            Matrix& place = matrix_[c * rowCount_ + r];
            if (!place.used) {
                place.used = true;
                id = c * rowCount_ + r;
                position = place.position;
                found = true;
            }
        }
    }
    const auto held = popups_.find(id);
    if (held != popups_.end()) {
        if (CustomSystray* old = held->data()) {
            // Its slot now serves the new pop-up: it must not free it.
            old->disconnect(this);
            old->hide();
            // Deferred deletion keeps the old window valid if this call came from one of its own
            // signals.
            old->deleteLater();
        }
        popups_.erase(held);
    }
    QPointer<CustomSystray> popup(new CustomSystray(title, text, type, id, position, durationMs));
    popups_.insert(id, popup);
    return popup;
}

void NotificationPoolManager::display(const QString& title, const QString& text, SysTrayType type, int durationMs,
                                      QLayout* layout)
{
    const QPointer<CustomSystray> popup = trayFactory(title, text, type, durationMs);
    if (layout)
        popup->addCustomizableFields(layout);
    popup->show();
    popup->raise();
    // Connecting after show loses nothing, since the pop-up's timed steps need the event loop.
    connect(popup.data(), &CustomSystray::signal_closed, this, &NotificationPoolManager::slot_finalizeTray);
    connect(popup.data(), &CustomSystray::signal_ballonClicked, this, &NotificationPoolManager::signal_ballonClicked);
}

CustomSystray* NotificationPoolManager::popup(int id) const
{
    // Null for an unknown number or a window already deleted; a closed pop-up is still returned.
    return popups_.value(id).data();
}

void NotificationPoolManager::slot_finalizeTray(int pMatrixId)
{
    // The fallback pop-up carries number 0 even when the grid is empty, hence the range check.
    if (pMatrixId >= 0 && pMatrixId < matrix_.size())
        matrix_[pMatrixId].used = false;
}

} // namespace view
} // namespace qx
