#pragma once
// One notification pop-up: a small frameless window with a title bar (title,
// close button), the picture of its kind, the message and an optional
// layout of the caller's. The edition style sheets address its parts by the
// object names of CustomSystray.ui.
//
// Life of a shown pop-up (a state machine over the window's opacity): it
// stays transparent for 500 ms after it is shown, fades in for 500 ms, stays
// for its duration plus 500 ms, fades out for 500 ms and closes: closed
// duration + 2000 ms after it was shown. Where the window system ignores
// opacity (X11 without a compositor) it shows without fading and still
// closes on time.
//
// close() (the close button, the end of the fade-out, a press) stops the
// machine, emits signal_closed(id) (its slot is free again) and hides the
// window; the object stays for its owner (NotificationPoolManager) to
// release. A press anywhere but on the close button emits
// signal_ballonClicked(kind) once, opens the link under the mouse in the
// message when it is http or https, and closes. The close button never
// counts as a click.
//
// Threads: the GUI thread only.

#include "view/tray/SysTray.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>

class QLayout;
class QPropertyAnimation;
class QState;
class QStateMachine;
class QTimer;

namespace Ui {
class CustomSystray;
}

namespace qx {
namespace view {

class CustomSystray : public QWidget {
    Q_OBJECT

  public:
    // The parent is not used: a pop-up is always a window of its own.
    CustomSystray(const QString& title, const QString& text, SysTrayType type, int id, const QPoint& position,
                  int durationMs, QWidget* parent = nullptr);
    ~CustomSystray() override;

    // Inserts the layout first in the form's "customizableZone"; none does
    // nothing.
    void addCustomizableFields(QLayout* layout);
    void initGraphic();

    int id() const { return id_; }
    SysTrayType type() const { return type_; }

    static const int animDuration_ = 500;

  public slots:
    bool close();

  private slots:
    void slot_disappearState();
    void slot_visibleState();
    void slot_showState();
    void slot_linkHovered(const QString& pLink);

  signals:
    void signal_closed(int pId);
    void signal_show();
    void signal_ballonClicked(qx::view::SysTrayType type);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A press on the message's link would stay with the label.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void pressed();

    std::unique_ptr<Ui::CustomSystray> ui_;
    QString link_;
    QString title_;
    QString text_;
    SysTrayType type_;
    int id_;
    int duration_;
    QTimer* visibleTimer_ = nullptr;
    QPropertyAnimation* opacityAnimation_ = nullptr;
    bool clicked_ = false;
    // signal_closed was emitted: the slot may already serve another pop-up.
    bool closed_ = false;
    QStateMachine* stateMachine_ = nullptr;
    QState* showState_ = nullptr;
    QState* visibleState_ = nullptr;
    QState* disappearState_ = nullptr;
    QPoint position_;
    int formHeight_ = -1;
    int formWidth_ = -1;
};

} // namespace view
} // namespace qx
