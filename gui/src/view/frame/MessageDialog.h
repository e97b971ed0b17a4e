#pragma once
// The program's message box: a QxWindow (OK and Cancel, fixed size, the
// edition's pop-up window flags) whose content is one word-wrapped label
// (object name "info"). A caller picks the header kind and the buttons,
// passes a catalogue key to setInfo(key, true) and runs it with exec().
//
// setInfo turns three kinds of message into rich text with links:
// - a message holding the support contact text ("MORVANE_CONTACT_LINK")
//   links each occurrence to the edition's support redirect page; this
//   takes precedence over the keys;
// - the expired and full online account keys link the purchase page (and,
//   for a full account, the user's files page);
// - the visiting-computer key links the online storage login page, asked
//   of the engine directly (qxBackup_OnlineGetLoginLink).
// The engine's page addresses carry the account's automatic login. A page
// is asked for only while no engine error is pending (qxBackup_IsErrorSet);
// an answer that is not an https address adds no link, and an error the
// request left behind is cleared, so the event poller never sees it.
//
// Texts are made safe for rich text: the message is HTML-escaped before the
// anchors go in (its line breaks, CR LF or LF, kept as such) and addresses
// are encoded; a text passed untranslated
// (flag false) without links shows as plain text. setMessageWithURL takes
// text already escaped and decorated (core::tools::hyperLinkDecoration) and
// shows it as it is. A clicked link opens only when it is an http or https
// address.
//
// The label is 100 pixels high plus 25 per line feed of the message,
// computed afresh at each call (a second call does not grow it again), and
// never lower than its text needs at its width.
//
// slot_localize translates the title, the buttons and the last message
// (with its links) again. Closing the dialog (header or window system) only
// closes it: exec() returns the result it had.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QStringList>

#include <functional>

class QLabel;
class QUrl;

namespace qx {
namespace view {

class MessageDialog : public QxWindow {
    Q_OBJECT

  public:
    explicit MessageDialog(QWidget* parent = nullptr);

    // The text, and whether it is a catalogue key to translate.
    void setInfo(const QString& text, bool translateIt);
    // The translations of the keys, joined.
    void setInfo(const QStringList& keys);
    void setInfoWithErrorCode(const QString& text, int code, bool translateIt);
    void setContactLinkMessage(const QString& key);
    void setCriticalError(int code);
    void setMessageWithURL(const QString& decoratedText);
    void setTranslatedInfo(const QString& text);
    void resizeMessage(const QString& text);

    QLabel* label() const { return m_label.data(); }

  protected slots:
    virtual void slot_localize();
    void slot_quitApplication() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void openLink(const QString& link);
    QString anchor(const QUrl& address, const QString& text) const;
    QUrl supportPage() const;
    void showText(const QString& text, Qt::TextFormat format);

    QSharedPointer<QLabel> m_label;
    QString m_linkStyle;
    // Sets the last message again (slot_localize).
    std::function<void()> m_refill;
};

} // namespace view
} // namespace qx
