#pragma once
// The frame every dialog of the program is or contains: a QDialog with a
// header (product logo, message-type icon, title, minimise and close
// buttons), a middle area holding one content widget above a button row
// (Cancel, No, OK from left to right), two one-pixel side lines and a footer
// with a powered-by logo. The edition style sheets address its parts by the
// object names of QxWindow.ui; every text shown is a catalogue text
// (AppActionController::translate).
//
// Its promises:
// - It sizes itself to its content (resizeMe): content width plus 4 pixels
//   for the side lines (counted even where the edition hides them; the
//   pixels the lines do not take are margins), content height plus the
//   header, footer and button row that count; a frame made not resizable is
//   fixed at that size. The content's size is taken when it is placed and,
//   while the frame is hidden, at each sizing; the layout gives it that size
//   back, so sizing a shown frame again changes nothing. Placing content on
//   a screen less than 768 pixels high (the screen that holds the frame,
//   core::Screens) hides header and footer.
// - The content widget is kept by shared pointer; it leaves the frame's
//   children when replaced or when the frame goes, so that only its last
//   owner deletes it.
// - It refuses window-system close requests: the header's close button and
//   a close request emit signal_windowClosed() once and the frame stays; its
//   owner decides what closing means (often by connecting the signal to
//   reject()). The Escape key is swallowed, Return presses OK.
// - OK emits signal_clickOkButton() and, while closeOnOK (the default),
//   accepts; Cancel emits signal_clickCancelButton() and rejects; No only
//   emits signal_clickNoButton(); the minimise button is left to subclasses.
// - centerScreen() centres it in the primary screen's available area and
//   centerInParentWindow() over its parent, both with the area's origin.
// - It owns a please-wait overlay (slot_showPleaseWait centres it over the
//   frame).
//
// Threads: the GUI thread only.

#include <QDialog>
#include <QSharedPointer>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace Ui {
class QxWindow;
}

namespace qx {
namespace view {

class PleaseWaitDialog;

class QxWindow : public QDialog {
    Q_OBJECT

  public:
    // The button row; any other value changes nothing.
    enum DialogButton : int {
        NoButton = 0,
        OkButton = 1,
        CancelButton = 2,
        OkCancelButtons = 3,
        OkNoCancelButtons = 4
    };
    // The header's kind; any other value only restyles the title.
    enum TypeMessage : int {
        Congratulations = 0,
        Warning = 1,
        Error = 2,
        Information = 3,
        DriveError = 4,
        PasswordHint = 5
    };

    // Parent, a flag the frame does not use, the minimise button, the button
    // row and whether the user may resize the frame.
    QxWindow(QWidget* parent, bool unused, bool showMinimizeButton, DialogButton buttons, bool resizable);
    // The same around a content widget.
    QxWindow(QSharedPointer<QWidget> content, QWidget* parent, bool unused, bool showMinimizeButton,
             DialogButton buttons, bool resizable);
    ~QxWindow() override;

    QxWindow* setOKCancelButton(DialogButton buttons);
    QxWindow* setCloseOnOKButton(bool close);
    // The catalogue keys of OK, Cancel and No; OK and Cancel are then as wide
    // as their texts need.
    QxWindow* translateButton(const QString& okKey, const QString& cancelKey, const QString& noKey);
    // Puts the caller's button in Cancel's place (Cancel leaves the row);
    // nothing is connected to it.
    QxWindow* setOKCustomButton(QPushButton* button);
    QxWindow* buttonsAlignRight();
    QxWindow* setTitle(const QString& title);
    QxWindow* setShowTitle(bool show);
    QxWindow* setShowMinimizeButtons(bool show);
    QxWindow* setCloseButtonVisible(bool visible);
    QxWindow* setHeaderVisible(bool visible, bool resize);
    QxWindow* setFooterVisible(bool visible, bool resize);
    QxWindow* setLeftRightBorderVisible(bool visible, bool resize);
    // An empty pointer changes nothing; the flag is not used.
    QxWindow* setWidget(QSharedPointer<QWidget> content, bool unused = true);
    QxWindow* setTypeTitleMessage(TypeMessage type);
    void resizeMe();

    virtual QxWindow* centerScreen();
    virtual QxWindow* centerInParentWindow();
    virtual void activateOkButton(bool enabled);
    virtual void activateCancelButton(bool enabled);

    QSharedPointer<QWidget> widget() const { return m_content; }
    bool isButtonRowShown() const { return m_buttonRowShown; }
    bool isCloseOnOK() const { return m_closeOnOK; }
    QSharedPointer<PleaseWaitDialog> pleaseWait() const { return m_pleaseWait; }

  public slots:
    virtual void slot_quitApplication();
    virtual void slot_showPleaseWait(bool withStopActionButton);
    void slot_showPleaseWait() { slot_showPleaseWait(false); }
    virtual void slot_hidePleaseWait();
    void slot_localizeQX();

  protected slots:
    virtual void slot_clickOkButton();
    virtual void slot_clickCancelButton();

  signals:
    void signal_clickOkButton();
    void signal_clickCancelButton();
    void signal_windowClosed();
    void signal_clickNoButton();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    Ui::QxWindow* ui() const { return m_ui.get(); }
    // The last header kind set (-1: none).
    int typeMessage() const { return m_typeMessage; }

  private:
    void init();
    void updateSideMargins();

    QVBoxLayout* m_middleLayout = nullptr;
    QSharedPointer<PleaseWaitDialog> m_pleaseWait;
    std::unique_ptr<Ui::QxWindow> m_ui;
    bool m_resizable;
    bool m_buttonRowShown = false;
    bool m_bordersShown = true;
    bool m_headerShown = true;
    bool m_footerShown = true;
    bool m_closeOnOK = true;
    // Set while slot_quitApplication runs, so that the close it asks for
    // does not announce the closing a second time.
    bool m_quitting = false;
    int m_typeMessage = -1;
    QSharedPointer<QWidget> m_content;
    QSize m_contentSize;
};

} // namespace view
} // namespace qx
