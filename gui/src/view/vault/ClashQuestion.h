#pragma once
// The question the vault asks when a restore or an add meets a name that is
// taken: the program's message box (MessageDialog, a warning) with three
// answers in its button row, from left to right the refusal (Cancel or
// Skip: the frame's Cancel), "Keep both" (the frame's No) and the default,
// "Replace" or "Merge" (the frame's OK, which Return presses unless
// makeKeepBothDefault made "Keep both" the default). exec()
// returns the Answer; closing the frame refuses. With offerForAll a box
// under the message ("forAll") lets the answer stand for the items that
// follow: the frame's content is then a widget of this class holding the
// message's label and the box, placed again whenever the message is set
// again (a change of language).
//
// Threads: the GUI thread only.

#include "view/frame/MessageDialog.h"

class QCheckBox;

namespace qx {
namespace view {

class ClashQuestion : public MessageDialog {
    Q_OBJECT

  public:
    enum Answer : int { Refuse = 0, Replace = 1, KeepBoth = 2 };

    // The message (already translated), the keys of the default and the
    // refusing buttons, and whether the box "for all" is offered.
    ClashQuestion(const QString& message, const QString& replaceKey, const QString& refuseKey,
                  bool offerForAll, QWidget* parent = nullptr);

    // Null when not offered.
    QCheckBox* forAll() const { return forAll_; }
    bool isForAll() const;
    // Return presses "Keep both" instead of "Replace" or "Merge".
    void makeKeepBothDefault();

  protected slots:
    void slot_localize() override;

  private:
    // The label and the box as the frame's content.
    void placeContent();

    QString replaceKey_;
    QSharedPointer<QWidget> content_;
    QString refuseKey_;
    QCheckBox* forAll_ = nullptr;
};

} // namespace view
} // namespace qx
