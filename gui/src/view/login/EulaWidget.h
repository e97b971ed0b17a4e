#pragma once
// The end-user licence agreement: a heading, the agreement text in a
// scrolling area with its web addresses as links (opened in the desktop's
// browser), and, in acceptance mode, a note and an acceptance box whose
// clicks it reports with signal_checkEula(new state).
//
// The constructor keeps the agreement text key, an extra text (appended
// untranslated) and the heading key, and sets no text: the creator calls
// slot_localize() after building it and after each change of language. The
// agreement text is the translation, " \r\n \r\n", then the extra text,
// decorated by core::tools::hyperLinkDecoration in the colour #E94708 (every
// http:// or https:// address a link, every CR LF a line break, everything
// else escaped). The note is hidden under the heading
// "QT_BCKP_ONLINE_MIGRATION_EULA_INTRO", which says what the note would.
//
// clearEulaCheck() unticks the box without a click, so without
// signal_checkEula.
//
// Threads: the GUI thread only.

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class EulaWidget;
}

namespace qx {
namespace view {

class EulaWidget : public QWidget {
    Q_OBJECT

  public:
    static const char* const kLinkColour;

    // The agreement text key, the extra text, whether the acceptance part
    // shows, the heading key and the parent.
    EulaWidget(const QString& textKey, const QString& extraText, bool showAcceptance, const QString& headingKey,
               QWidget* parent = nullptr);
    ~EulaWidget() override;

    void showAccept(bool show);
    void clearEulaCheck();
    void initConnect();
    // True: the text area keeps 75 pixels; false: it may grow. Never lower.
    void setFixedSizePolicy(bool fixed);


  signals:
    void signal_checkEula(bool checked);
    void signal_languageChanged();

  public slots:
    void slot_localize();

  private slots:
    void slot_checkEula();

  private:
    std::unique_ptr<Ui::EulaWidget> m_ui;
    const QString m_textKey;
    const QString m_extraText;
    const QString m_headingKey;
};

} // namespace view
} // namespace qx
