#pragma once
// A frameless key pad of twelve keys: the ten digits, "*" and "#", dealt to
// the keys in a fresh random arrangement for every pad, so that where a key
// sits does not give away the code typed. A click on a key emits its label
// once (signal_pinCode); the pad keeps nothing of what was typed.
//
// randomPinCode() deals the labels again from the system's random source
// (QRandomGenerator::system()): pads built in the same second differ, and
// nothing else in the process shares or reseeds the generator.
// retranslatePinCode() puts the form's own texts back: every key blank
// until the labels are dealt again. hideLineBorder() hides the four border
// lines.
//
// The login window of the backup editions owns it hidden beside itself.
//
// Threads: the GUI thread only.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QPushButton;

namespace Ui {
class PinCodeDialog;
}

namespace qx {
namespace view {

class PinCodeDialog : public QDialog {
    Q_OBJECT

  public:
    explicit PinCodeDialog(QWidget* parent);
    ~PinCodeDialog() override;

    void randomPinCode();
    void hideLineBorder();
    void retranslatePinCode();

    // The twelve keys, pinButton_1 to pinButton_12 (row by row).
    QList<QPushButton*> keys() const;
    // The twelve symbols in their undealt order.
    static QStringList symbols();

  signals:
    void signal_pinCode(QString code);

  private slots:
    void slot_sendPinCode();

  private:
    std::unique_ptr<Ui::PinCodeDialog> m_ui;
};

} // namespace view
} // namespace qx
