#pragma once
// The backup settings panel of one profile. For now it is its widget tree:
// the designer form Ui::AdvancedSettingsWidget, built on the panel at
// construction and kept for the panel's life. The edition style sheets
// select its widgets by object name, so the names stay as the form spells
// them (requierementSpaceLabel, Videoframe, expresIconButton and
// horizontalLayout_121 included).
//
// What the form promises right after construction: page 0 (files) current;
// the no-date choice checked; both size sliders at 0 of 0 to 4, 160 x 22;
// 3 revisions within 1 to 10; the size bar at 0 of 100 with its text;
// "zip,rar" in the disabled field of other extensions; the 370-pixel
// columns of page 0 fixed at that width; the three date choices exclusive
// as siblings, the four mail programs through mailerButtonGroup. The form
// holds no text of its own that is shown: every visible text is set by the
// panel's owner from the message catalogue.
//
// Threads: the GUI thread only.

#include <QSharedPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class AdvancedSettingsWidget;
}

namespace qx {
namespace model {
class BackupProfileModel;
}

namespace view {

class AdvancedSettingsWidget : public QWidget {
    Q_OBJECT

  public:
    // The profile whose options the panel edits, the parent, and whether the
    // panel sits in a settings window of its own.
    AdvancedSettingsWidget(QSharedPointer<model::BackupProfileModel> profile, QWidget* parent,
                           bool inPopupWindow);
    ~AdvancedSettingsWidget() override;

    QSharedPointer<model::BackupProfileModel> profile() const { return profileModel_; }
    bool isInPopupWindow() const { return inPopupWindow_; }

  private:
    std::unique_ptr<Ui::AdvancedSettingsWidget> uiForm_;
    QSharedPointer<model::BackupProfileModel> profileModel_;
    bool inPopupWindow_;
};

} // namespace view
} // namespace qx
