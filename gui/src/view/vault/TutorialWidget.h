#pragma once
// The content of the vault tutorial: the four ways of putting files into
// the vault (the rows show the second, third, fourth and first way; the
// first carries an "Add Files" button of its own) and a "do not show again"
// box. The pictures come from the edition's style sheet by object name.
//
// The box reports every toggle at once (signal_notShowChanged with its new
// state), including the one the constructor makes for a true notShowAgain,
// which nothing receives yet. The texts are set by slot_localize, not by
// the constructor; the key hint "Ctrl C + Ctrl V" is never translated.
//
// Threads: the GUI thread only.

#include <QWidget>

#include <memory>

namespace Ui {
class TutorialWidget;
}

namespace qx {
namespace view {

class TutorialWidget : public QWidget {
    Q_OBJECT

  public:
    TutorialWidget(bool notShowAgain, QWidget* parent = nullptr);
    ~TutorialWidget() override;

    Ui::TutorialWidget* ui() const { return ui_.get(); }

  signals:
    void signal_languageChanged();
    void signal_addFilesClicked();
    void signal_notShowChanged(bool notShow);

  public slots:
    void slot_localize();

  private:
    std::unique_ptr<Ui::TutorialWidget> ui_;
};

} // namespace view
} // namespace qx
