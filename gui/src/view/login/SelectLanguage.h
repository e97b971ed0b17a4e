#pragma once
// The interface language chooser: a label and a combo box listing the
// edition's languages, each under its own name, with the current interface
// language selected. A choice is only reported (signal_languageChanged(int),
// an ELanguageDef value); the host sets the language and re-reads its texts.
//
// Building the chooser emits nothing: the combo is connected only after it
// has been filled and set. In the vault editions the label stands right-
// aligned before a fixed spacer. slot_localize() sets the label's text (by
// the product-line string) and then emits signal_languageChanged().
//
// Threads: the GUI thread only.

#include <QWidget>

#include <memory>

namespace Ui {
class SelectLanguageWidget;
}

namespace qx {
namespace view {

class SelectLanguage : public QWidget {
    Q_OBJECT

  public:
    explicit SelectLanguage(QWidget* parent = nullptr);
    ~SelectLanguage() override;

  signals:
    void signal_languageChanged(int language);
    void signal_languageChanged();

  public slots:
    void slot_handleNewSelectedLanguage(int index);
    void slot_localize();

  private:
    void fillLanguages();

    std::unique_ptr<Ui::SelectLanguageWidget> m_ui;
};

} // namespace view
} // namespace qx
