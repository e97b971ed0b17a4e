#pragma once
// The progress window's preparing state: a spinner in "animatedBox", a
// picture ("preSyncBg", from the edition style sheet) and the please-wait
// text.
//
// Threads: the GUI thread only.

#include <QWidget>

#include <memory>

namespace Ui {
class PreSyncAnimWidget;
}

namespace qx {
namespace view {

class ProgressAnimWidget;

class PreSyncAnimWidget : public QWidget {
    Q_OBJECT

  public:
    explicit PreSyncAnimWidget(QWidget* parent = nullptr);
    ~PreSyncAnimWidget() override;

    void start();
    void stop();
    ProgressAnimWidget* spinner() const { return spinner_; }

  public slots:
    void slot_localize();

  private:
    std::unique_ptr<Ui::PreSyncAnimWidget> ui_;
    ProgressAnimWidget* spinner_ = nullptr;
};

} // namespace view
} // namespace qx
