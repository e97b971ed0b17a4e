#pragma once
// The base of an edition's main widget: the signals its window relays. No
// edition of this program makes one.
//
// Threads: the GUI thread only.

#include <QWidget>

namespace qx {
namespace view {

class AbstractMainWidget : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;

  signals:
    void signal_changeProfile();
    void signal_languageChanged();
};

} // namespace view
} // namespace qx
