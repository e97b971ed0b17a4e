#pragma once
// The owner's card of a backup device: how a finder can give it back (name,
// postal address, e-mail, phone numbers and free instructions or a reward),
// with the warning that the card is kept on the device unprotected by the
// password.
//
// The card holds its own LostAndFoundModel. Its owner (the login window)
// connects the action controller's answers to slot_lostAndFoundLoaded and
// slot_lostAndFoundSaved and triggers on_loadButton_clicked.
// - Load asks the controller to fill the model; a done answer puts the ten
//   texts in their fields, a failed one shows the error line and leaves the
//   fields as they are.
// - Save copies the ten fields into the model (setModel), lays the
//   please-wait overlay over the card and asks the controller to store it;
//   a done answer closes the card, a failed one hides the overlay, shows the
//   error line and keeps the card open with what was typed. Nothing is
//   required or checked.
// - The invitation to give instructions or a reward is the reward box's
//   placeholder, never its text, so it is never stored as the reward.
// - Cancel, and a close, end the card Rejected and leave the model alone;
//   the next run still shows what was typed until a load replaces it.
// - slot_localize() translates every text (the fields keep theirs) and
//   emits signal_languageChanged(). signal_saveLostAndFound() is declared
//   for owners and never emitted.
// The next edit of a field hides the error line.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>

#include <memory>

namespace Ui {
class LostAndFoundWidget;
}

namespace qx {
namespace core {
class IActionController;
}
namespace model {
class LostAndFoundModel;
}

namespace view {

class LostAndFoundWidget : public QxWindow {
    Q_OBJECT

  public:
    // Over the running edition's action controller.
    explicit LostAndFoundWidget(QWidget* parent);
    LostAndFoundWidget(QWidget* parent, QSharedPointer<core::IActionController> actions);
    ~LostAndFoundWidget() override;

    void setModel();

    QSharedPointer<model::LostAndFoundModel> model() const { return m_data; }

  signals:
    void signal_saveLostAndFound();
    void signal_languageChanged();

  public slots:
    void slot_lostAndFoundSaved(bool done);
    void slot_lostAndFoundLoaded(bool done);
    void slot_localize();

  private slots:
    void on_saveButton_clicked();
    void on_loadButton_clicked();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class LoginWindow;

    void showError(bool shown);

    std::unique_ptr<Ui::LostAndFoundWidget> m_ui;
    QSharedPointer<QWidget> m_content;
    QSharedPointer<model::LostAndFoundModel> m_data;
    QSharedPointer<core::IActionController> m_actions;
};

} // namespace view
} // namespace qx
