#pragma once
// A first-run screen: the creator's header widget above a language chooser
// and the licence agreement in acceptance mode, whose two signals it relays.
// The agreement's box is unticked each time the screen is shown, without
// signal_checkEula: a creator that follows the box counts every show as a
// withdrawn acceptance. No text is set before slot_localize().
//
// Threads: the GUI thread only.

#include <QWidget>

#include <memory>

namespace Ui {
class WelcomeWidget;
}

namespace qx {
namespace view {

class EulaWidget;
class SelectLanguage;

class WelcomeWidget : public QWidget {
    Q_OBJECT

  public:
    // The header becomes a child of the screen's top area.
    WelcomeWidget(QWidget* header, QWidget* parent = nullptr);
    ~WelcomeWidget() override;

    SelectLanguage* languageChooser() const { return m_language; }
    EulaWidget* eulaWidget() const { return m_eula; }

  signals:
    void signal_checkEula(bool checked);
    void signal_languageChanged(int language);

  public slots:
    void slot_localize();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::WelcomeWidget> m_ui;
    SelectLanguage* m_language;
    EulaWidget* m_eula;
};

} // namespace view
} // namespace qx
