#pragma once
// The places on the screen where notification pop-ups may stand, beside the
// tray icon. Made with the tray (its Qt parent is the tray icon), it
// measures a blank pop-up once, picks a corner of a screen from where the
// icon lies, and cuts that screen's available area into a grid of slots;
// each pop-up takes the first free slot, row by row, and gives it back when
// it closes.
//
// The grid (initMatrix), computed once:
// - the screen: the primary one, or with several screens the first whose
//   panels take room (its available area smaller than the whole);
// - the placement, in that screen's own coordinates (the icon's position
//   minus the screen's origin): with no panel at the top or bottom (the
//   available height the whole height) 2 when the icon lies in the left
//   half, else 3; otherwise 0 when the icon lies in the upper half, else 1.
//   An icon of unknown place (a StatusNotifierItem host tells none) counts
//   as placement 0 on the primary screen;
// - the first slot and the steps between slots (PW x PH the blank pop-up,
//   SW x SH the screen, AW x AH its available area, DW = SW - AW,
//   DH = SH - AH):
//     0  (SW - PW, DH)           columns leftwards, rows downwards
//     1  (SW - PW, AH - PH)      columns leftwards, rows upwards
//     2  (DW, SH - PH)           columns rightwards, rows upwards
//     3  (SW - PW - DW, SH - PH) columns leftwards, rows upwards
//   then every slot is moved by the screen's origin;
// - AH / PH rows and AW / PW columns; the slot of row r and column c is
//   number c * rows + r.
//
// display() takes the first free slot (all used, or none: slot 0 at the
// desktop's origin) and shows a pop-up there; a pop-up still held for that
// slot number is released at once (hidden, without signal_closed, freed
// once control is back in the event loop). A closed pop-up is kept until
// its slot number is taken again or the pool goes. Clicks on pop-ups are
// relayed as signal_ballonClicked.
//
// Threads: the GUI thread only.

#include "view/tray/SysTray.h"

#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

class QLayout;
class QSystemTrayIcon;

namespace qx {
namespace view {

class CustomSystray;

class NotificationPoolManager : public QObject {
    Q_OBJECT

  public:
    struct Matrix {
        QPoint position;
        bool used = false;
    };

    // The duration is not used (each pop-up brings its own).
    NotificationPoolManager(QSystemTrayIcon* trayIcon, int duration);
    ~NotificationPoolManager() override;

    void display(const QString& title, const QString& text, SysTrayType type, int durationMs,
                 QLayout* layout = nullptr);
    QPointer<CustomSystray> trayFactory(const QString& title, const QString& text, SysTrayType type,
                                        int durationMs);
    void initMatrix();

    int placement() const { return placement_; }
    int rowCount() const { return rowCount_; }
    int columnCount() const { return columnCount_; }
    QRect slotRect() const { return slotRect_; }
    const QVector<Matrix>& matrix() const { return matrix_; }
    // The pop-up last made for a slot number, or null.
    CustomSystray* popup(int id) const;

  public slots:
    void slot_finalizeTray(int pMatrixId);

  signals:
    void signal_ballonClicked(qx::view::SysTrayType type);

  private:
    QSystemTrayIcon* trayIcon_;
    int placement_ = 0;
    QVector<Matrix> matrix_;
    QRect slotRect_;
    int rowCount_ = 0;
    int columnCount_ = 0;
    QMap<int, QPointer<CustomSystray>> popups_;
};

} // namespace view
} // namespace qx
