#pragma once
// The online space bar: a title, a bar, one sentence with the used and the
// total size, and a button that opens the online service's shop page. It
// keeps nothing between calls: its host reads the profile's used and total
// online space (bytes) and calls updateSpaceBar(used, total).
//
// updateSpaceBar:
//   total -1 or 0x1FFFFFFFC0000000 (unlimited): the bar is hidden and the
//     sentence "QT_BCKP_ONLINE_SIZE_ESTIMATOR_UNLIMITED" names the used size;
//     range, value and "color" stay as they were.
//   any other total: the bar is shown, its range and value are whole MiB
//     (a maximum of 100 below 1 MiB; a full bar, 1 of 1, when used exceeds
//     total), the sentence "QT_BCKP_ONLINE_SIZE_ESTIMATOR" names both sizes
//     and the dynamic property "color" of the bar reads, by used / total,
//     "normal" below 0.8 (and for 0 / 0), "yellow" from 0.8, "red" from
//     0.95. The style is applied to the bar again only when "color" changed,
//     so that the sheet's rules on the property take effect.
// set_message(text) shows a text as it is, until the next updateSpaceBar.
//
// The buy button asks the engine for the shop address with a fresh
// automatic login and opens it only when it is https (OnlineLinks).
// signal_buyMoreSpace is declared for hosts and never emitted.
//
// Threads: the GUI thread only.

#include <QWidget>

#include <memory>

namespace Ui {
class OnlineSpaceWidget;
}

namespace qx {
namespace view {

class OnlineSpaceWidget : public QWidget {
    Q_OBJECT

  public:
    // The two totals the engine gives an account without a limit.
    static constexpr qint64 kUnlimited = -1;
    static constexpr qint64 kUnlimitedLarge = Q_INT64_C(0x1FFFFFFFC0000000);

    explicit OnlineSpaceWidget(QWidget* parent = nullptr);
    ~OnlineSpaceWidget() override;

    void updateSpaceBar(qint64 used, qint64 total);
    void set_message(const QString& text);

  signals:
    void signal_buyMoreSpace();

  public slots:
    void slot_localize();

  private slots:
    void slot_buyMoreSpace();

  private:
    void setColour(const QString& colour);

    std::unique_ptr<Ui::OnlineSpaceWidget> m_ui;
};

} // namespace view
} // namespace qx
