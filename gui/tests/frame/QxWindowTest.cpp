// The window frame over the fake engine (texts "T(key)") in the shipped
// edition: its button row and header kinds, its size by content, screen and
// edition, and what OK, Escape, Return and the close requests do.
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/EditionSupport.h"
#include "view/frame/QxWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using qx::test::ScopedScreens;
using qx::view::QxWindow;

namespace {

// A content widget of a known size.
QSharedPointer<QWidget> content(int width = 300, int height = 200)
{
    // The widget has no layout and so no useful size hint; the size set here is what the frame has
    // to follow. Most callers pass the result as a temporary, so the frame must hold its own
    // reference or the content would be deleted at the end of that statement.
    QSharedPointer<QWidget> widget(new QWidget);
    widget->resize(width, height);
    return widget;
}

// Reads the part's own hidden flag, not that of its ancestors, so it works before the frame is
// shown, when isVisible() would be false for every part. A name that is not found also counts as
// not shown.
bool shown(const QxWindow& frame, const char* name)
{
    const QWidget* part = frame.findChild<QWidget*>(QLatin1String(name));
    return part != nullptr && !part->isHidden();
}

// Gives null for an unknown name, and callers use the result unchecked, so these tests depend on
// the object names inside the frame. The frame keeps ownership of the button.
QPushButton* button(const QxWindow& frame, const char* name)
{
    return frame.findChild<QPushButton*>(QLatin1String(name));
}

} // namespace

// Each test builds its own QxWindow, finds the parts by object name and checks their state, the
// frame's size or its signals. The expected sizes share one sum: width is content plus 4; height
// is content plus 45 for the header, 44 for the footer and 40 for the button row, each only when
// shown. Tests that depend on screen layout put a local ScopedScreens on top of the one from
// init(), which is destroyed before cleanup() drops the outer one.
class QxWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    // init() assigns with reset(new ...), which constructs the new object before deleting the old
    // one. Emptying the pointer here keeps two tests' screens from overlapping.
    void cleanup() { m_screens.reset(); }

    void buttonRow_data();
    void buttonRow();
    void anUnknownButtonRowChangesNothing();
    void buttonsReadCancelNoOk();
    void customButtonTakesCancelsPlace();
    void headerKinds_data();
    void headerKinds();
    void sizeFollowsContentScreenAndEdition_data();
    void sizeFollowsContentScreenAndEdition();
    void theScreenHoldingTheFrameDecides();
    void emptyContentKeepsThePrevious();
    void contentOutlivesTheFrame();
    void okWithoutCloseOnOkStaysOpen();
    void returnPressesOk();
    void escapeNeitherClosesNorRejects();
    void headerCloseAnnouncesOnceAndStays();
    void windowSystemCloseIsRefused();
    void centresWithTheAreasOrigin();
    void centresOverItsParent();

  private:
    // The default screen for one test run, held by pointer because it must live from init() to
    // cleanup().
    std::unique_ptr<ScopedScreens> m_screens;
};

void QxWindowTest::init()
{
    qx::fake::reset();
    edition::make("LOCKVANEBRELLON");
    // A screen tall enough for header and footer.
    m_screens.reset(new ScopedScreens({QRect(0, 0, 1920, 1080)}));
}

// The first column is the raw number of a DialogButton, so renumbering that enum breaks these
// rows. Note that 4 adds No to the pair of 3.
void QxWindowTest::buttonRow_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("no");
    QTest::newRow("0 none") << 0 << false << false << false << false;
    QTest::newRow("1 OK") << 1 << true << true << false << false;
    QTest::newRow("2 Cancel") << 2 << true << false << true << false;
    QTest::newRow("3 OK and Cancel") << 3 << true << true << true << false;
    QTest::newRow("4 OK, No and Cancel") << 4 << true << true << true << true;
}

// With 200 pixels of content, value 0 gives 200 + 45 = 245 and the other values give 285. The
// parts are read without showing the frame, so the constructor alone must settle both visibility
// and size.
void QxWindowTest::buttonRow()
{
    QFETCH(int, value);
    QFETCH(bool, row);
    QxWindow frame(content(), nullptr, true, false, static_cast<QxWindow::DialogButton>(value), false);
    QCOMPARE(shown(frame, "frameOkCancelButtons"), row);
    QTEST(shown(frame, "okButton"), "ok");
    QTEST(shown(frame, "rejectButton"), "cancel");
    QTEST(shown(frame, "noButton"), "no");
    QCOMPARE(frame.isButtonRowShown(), row);
    // The row counts in the height only when shown (header 45, no footer).
    QCOMPARE(frame.height(), 200 + 45 + (row ? 40 : 0));
}

void QxWindowTest::anUnknownButtonRowChangesNothing()
{
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkButton, false);
    // 6 lies outside the values 0 to 4 used in buttonRow_data(). It has to be ignored, so the OK
    // row chosen in the constructor remains.
    frame.setOKCancelButton(static_cast<QxWindow::DialogButton>(6));
    QVERIFY(shown(frame, "okButton"));
    QVERIFY(!shown(frame, "rejectButton"));
    QVERIFY(!shown(frame, "noButton"));
    QVERIFY(frame.isButtonRowShown());
}

// Checks the order on screen from left to right, Cancel, No, OK, which differs from the order in
// which translateButton() takes its keys: OK, Cancel, No.
void QxWindowTest::buttonsReadCancelNoOk()
{
    // The answer covers every translation the frame asks for: any key other than those of OK and
    // No reads Cancel, titles included.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        const std::wstring& key = call.args.at(0);
        return qx::fake::Answer(key == L"QT_SYNC_IHM_DIALOG_OK"   ? L"OK"
                                : key == L"QT_SYNC_IHM_DIALOG_NO" ? L"No"
                                                                  : L"Cancel");
    });
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkNoCancelButtons, false);
    frame.translateButton("QT_SYNC_IHM_DIALOG_OK", "QT_SYNC_IHM_DIALOG_CANCEL", "QT_SYNC_IHM_DIALOG_NO");
    frame.buttonsAlignRight();
    frame.show();
    // Positions and widths are settled by the layout when the frame is shown, so they are compared
    // only after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QPushButton* ok = button(frame, "okButton");
    QPushButton* cancel = button(frame, "rejectButton");
    QPushButton* no = button(frame, "noButton");
    QCOMPARE(ok->text(), QString("OK"));
    QCOMPARE(cancel->text(), QString("Cancel"));
    QCOMPARE(no->text(), QString("No"));
    QVERIFY(cancel->x() + cancel->width() <= no->x());
    QVERIFY(no->x() + no->width() <= ok->x());
    // OK and Cancel are as wide as their texts; the row ends at the edge.
    QCOMPARE(ok->width(), ok->sizeHint().width());
    QCOMPARE(cancel->width(), cancel->sizeHint().width());
    const QWidget* middle = frame.findChild<QWidget*>("middle");
    // Maps the point just past OK's right edge into the coordinates of the middle part. Equality
    // with its width means no margin is left there. mapTo() needs that part to be an ancestor of
    // the button.
    QCOMPARE(ok->mapTo(middle, QPoint(ok->width(), 0)).x(), middle->width());
}

void QxWindowTest::customButtonTakesCancelsPlace()
{
    QxWindow frame(content(), nullptr, true, false, QxWindow::NoButton, false);
    // Created without a parent. Once it sits in the frame's layout it becomes a child within the
    // frame, which then deletes it.
    auto* custom = new QPushButton("custom");
    auto* row = frame.findChild<QHBoxLayout*>("horizontalLayout_3");
    // Taken before the swap, because the Cancel button leaves the layout and its index becomes -1.
    const int cancelIndex = row->indexOf(button(frame, "rejectButton"));
    // The frame starts without a button row, so this call must also bring up the row and the OK
    // button, not just exchange one widget.
    frame.setOKCustomButton(custom);
    QCOMPARE(row->indexOf(custom), cancelIndex);
    QCOMPARE(row->indexOf(button(frame, "rejectButton")), -1);
    QVERIFY(shown(frame, "okButton"));
    QVERIFY(!shown(frame, "rejectButton"));
    QVERIFY(frame.isButtonRowShown());
    QCOMPARE(custom->cursor().shape(), Qt::PointingHandCursor);
}

// Pairs each raw TypeMessage number with the exact style sheet of the icon and the translated
// title. Kinds 3 and 5 share a picture and differ only in the title. The empty icon of 6 means the
// icon keeps the blank style of a new frame.
void QxWindowTest::headerKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("title");
    QTest::newRow("0 congratulations") << 0 << "image: url(:/res/images/congrats.png)"
                                       << "T(QT_BACKUP_BCKP_SETTINGS_PANEL_TRY_MORVANE_ADVANCED_FEATURES)";
    QTest::newRow("1 warning") << 1 << "image: url(:/res/images/warning.png)"
                               << "T(QT_BACKUP_BCKP_EVENTLOGGER_WARNING_LEVEL)";
    QTest::newRow("2 error") << 2 << "image: url(:/res/images/error.png)"
                             << "T(QT_SYNC_OB_ERR)";
    QTest::newRow("3 information") << 3 << "image: url(:/res/images/button_info.png)"
                                   << "T(QT_BACKUP_BCKP_EVENTLOGGER_INFO_LEVEL)";
    QTest::newRow("4 drive error") << 4 << "image: url(:/res/images/instal-device-usb_ml.png)"
                                   << "T(QT_DRIVE_ERROR)";
    QTest::newRow("5 password hint") << 5 << "image: url(:/res/images/button_info.png)"
                                     << "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT)";
    // Any other value restyles and shows the title, and changes nothing else.
    QTest::newRow("6") << 6 << ""
                       << "T(PRODUCTNAME)";
}

void QxWindowTest::headerKinds()
{
    QFETCH(int, type);
    QFETCH(QString, icon);
    QFETCH(QString, title);
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkButton, false);
    // The vault edition hides the title until a kind is set.
    QVERIFY(!shown(frame, "titleMessage"));
    frame.setTypeTitleMessage(static_cast<QxWindow::TypeMessage>(type));
    // Compares the whole style sheet text, so even a change in spacing fails here.
    QCOMPARE(frame.findChild<QWidget*>("iconMessage")->styleSheet(), icon);
    auto* label = frame.findChild<QLabel*>("titleMessage");
    QCOMPARE(label->text(), title);
    QCOMPARE(frame.windowTitle(), title);
    QVERIFY(shown(frame, "titleMessage"));
    QCOMPARE(label->styleSheet(),
             "font-size: 15pt; font-weight: bold; " +
                 qx::branding::BrandingSingleton::getBranding()->getTextColor(qx::view::TEXT_TITLE_MESSAGE));
    QVERIFY(frame.findChild<QWidget*>("productPopupLogo")->styleSheet().contains("image: none"));
    // Checks that the picture really loads, since a style sheet with a wrong path fails silently.
    // The prefix "image: url(" has 11 characters and the closing bracket 1, hence mid(11, size -
    // 12), which for kind 1 leaves ":/res/images/warning.png". The row without an icon has nothing
    // to load.
    if (!icon.isEmpty())
        QVERIFY(!QPixmap(icon.mid(11, icon.size() - 12)).isNull());
}

// The rows sit on both sides of the limit: from a screen height of 768 the header and, in its
// edition, the footer are shown; at 767 both go. The four heights are 285, 240, 329 and 240.
void QxWindowTest::sizeFollowsContentScreenAndEdition_data()
{
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<int>("height");
    // Content 300 x 200 with the OK row (40); header 45; footer 44 where the
    // edition shows it. The side lines are hidden, yet 4 pixels wider.
    QTest::newRow("vault, 768") << "LOCKVANEBRELLON" << 768 << 200 + 45 + 40;
    QTest::newRow("vault, 767") << "LOCKVANEBRELLON" << 767 << 200 + 40;
    QTest::newRow("footer edition, 768") << "QUOM" << 768 << 200 + 45 + 44 + 40;
    QTest::newRow("footer edition, 767") << "QUOM" << 767 << 200 + 40;
}

void QxWindowTest::sizeFollowsContentScreenAndEdition()
{
    QFETCH(QString, productLine);
    QFETCH(int, screenHeight);
    // Replaces the edition from init(). Both it and the screens must be in place before the frame
    // is built, because the constructor already sizes by them.
    edition::make(productLine);
    ScopedScreens screens({QRect(0, 0, 1024, screenHeight)});
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkButton, false);
    QTEST(frame.height(), "height");
    QCOMPARE(frame.width(), 304);
    QVERIFY(!shown(frame, "lineLeft"));
    QVERIFY(!shown(frame, "lineRight"));
    QCOMPARE(shown(frame, "containerHeader"), screenHeight >= 768);
    // Not resizable: fixed at that size. Laid out, the content keeps its
    // size, so sizing again changes nothing.
    QCOMPARE(frame.minimumSize(), frame.maximumSize());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The layout must not stretch the content into the 4 extra pixels of width.
    QCOMPARE(frame.widget()->size(), QSize(300, 200));
    const QSize laidOut = frame.size();
    frame.resizeMe();
    // Turns the header on and then back to what the screen allows. On the 767 screen it really
    // appears and goes again, so heights must be recomputed and not added up on each call.
    frame.setHeaderVisible(true, true);
    frame.setHeaderVisible(screenHeight >= 768, true);
    QCOMPARE(frame.size(), laidOut);
}

void QxWindowTest::theScreenHoldingTheFrameDecides()
{
    // A tall primary screen and a low one at its right.
    ScopedScreens screens({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1024, 700)});
    // Built without content so that it can be moved first. The height is decided in setWidget() by
    // the screen under the frame at that moment: x = 2100 is on the screen 700 high, so header and
    // footer are dropped and 200 + 40 = 240 remains.
    QxWindow frame(nullptr, true, false, QxWindow::OkButton, false);
    frame.move(2100, 100);
    frame.setWidget(content());
    QVERIFY(!shown(frame, "containerHeader"));
    QCOMPARE(frame.height(), 240);

    // The same steps on the primary screen keep the header: 200 + 45 + 40 = 285.
    QxWindow onPrimary(nullptr, true, false, QxWindow::OkButton, false);
    onPrimary.move(100, 100);
    onPrimary.setWidget(content());
    QCOMPARE(onPrimary.height(), 285);
}

void QxWindowTest::emptyContentKeepsThePrevious()
{
    const QSharedPointer<QWidget> first = content();
    QxWindow frame(first, nullptr, true, false, QxWindow::OkButton, false);
    // A null content is ignored, so the frame is never left without the widget it had.
    frame.setWidget(QSharedPointer<QWidget>());
    QCOMPARE(frame.widget(), first);
    QVERIFY(!first->isHidden());

    // A replaced content leaves the frame and is hidden.
    const QSharedPointer<QWidget> second = content(100, 50);
    // The test still holds a reference to the first content, so it survives the exchange and can
    // be inspected below.
    frame.setWidget(second);
    QCOMPARE(frame.widget(), second);
    QVERIFY(first->isHidden());
    QCOMPARE(first->parentWidget(), nullptr);
    QCOMPARE(frame.size(), QSize(104, 50 + 45 + 40));
}

void QxWindowTest::contentOutlivesTheFrame()
{
    // The caller keeps the content: the frame's end must not delete it.
    QSharedPointer<QWidget> kept = content();
    QPointer<QWidget> watch(kept.data());
    {
        // The frame ends with this block. A QObject deletes its children, so the frame has to
        // detach the content before its own destruction, or the shared pointer would be left with
        // a deleted widget.
        QxWindow frame(kept, nullptr, true, false, QxWindow::OkButton, false);
    }
    QVERIFY(!watch.isNull());
    QCOMPARE(kept->parentWidget(), nullptr);
    // The last reference goes here and the widget dies at once, which shows that the frame left no
    // other reference behind.
    kept.reset();
    QVERIFY(watch.isNull());
}

void QxWindowTest::okWithoutCloseOnOkStaysOpen()
{
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkCancelButtons, false);
    // OK then only emits its signal; accept() is not reached, which leaves the decision to close
    // with the owner.
    frame.setCloseOnOKButton(false);
    QSignalSpy ok(&frame, &QxWindow::signal_clickOkButton);
    QSignalSpy accepted(&frame, &QDialog::accepted);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTest::mouseClick(button(frame, "okButton"), Qt::LeftButton);
    QCOMPARE(ok.count(), 1);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(frame.isVisible());

    // Cancel reports itself and rejects.
    QSignalSpy cancel(&frame, &QxWindow::signal_clickCancelButton);
    QTest::mouseClick(button(frame, "rejectButton"), Qt::LeftButton);
    QCOMPARE(cancel.count(), 1);
    QVERIFY(!frame.isVisible());
    QCOMPARE(frame.result(), int(QDialog::Rejected));
}

void QxWindowTest::returnPressesOk()
{
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkCancelButtons, false);
    QSignalSpy ok(&frame, &QxWindow::signal_clickOkButton);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The key goes to the frame and not to the button, so the frame itself must route Return to
    // OK. Closing on OK is the default, as setCloseOnOKButton() is not called here.
    QTest::keyClick(&frame, Qt::Key_Return);
    QCOMPARE(ok.count(), 1);
    QVERIFY(!frame.isVisible());
    QCOMPARE(frame.result(), int(QDialog::Accepted));
}

void QxWindowTest::escapeNeitherClosesNorRejects()
{
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkCancelButtons, false);
    QSignalSpy rejected(&frame, &QDialog::rejected);
    QSignalSpy closed(&frame, &QxWindow::signal_windowClosed);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTest::keyClick(&frame, Qt::Key_Escape);
    // A key that a button does not handle travels up to its parents, so Escape must also be
    // stopped when a child receives it.
    QTest::keyClick(button(frame, "okButton"), Qt::Key_Escape);
    QVERIFY(frame.isVisible());
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(closed.count(), 0);
}

// The close button only emits signal_windowClosed. Without a connected slot the frame stays open.
void QxWindowTest::headerCloseAnnouncesOnceAndStays()
{
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkButton, false);
    // Every edition of the program hides the header's close button.
    QVERIFY(!shown(frame, "closeButton"));
    frame.setCloseButtonVisible(true);
    QSignalSpy closed(&frame, &QxWindow::signal_windowClosed);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTest::mouseClick(button(frame, "closeButton"), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(frame.isVisible());

    // Its owner decides: here closing means rejecting.
    connect(&frame, &QxWindow::signal_windowClosed, &frame, &QDialog::reject);
    QTest::mouseClick(button(frame, "closeButton"), Qt::LeftButton);
    // The spy keeps counting across both clicks. One more, not two, shows that reject() does not
    // announce the close again.
    QCOMPARE(closed.count(), 2);
    QVERIFY(!frame.isVisible());
}

void QxWindowTest::windowSystemCloseIsRefused()
{
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkButton, false);
    QSignalSpy closed(&frame, &QxWindow::signal_windowClosed);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // close() returns false when the close event is ignored. The request is still announced once,
    // so the owner can act on it.
    QVERIFY(!frame.close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(frame.isVisible());
}

void QxWindowTest::centresWithTheAreasOrigin()
{
    // A panel on the left of the primary screen; a second monitor at its
    // right does not matter.
    ScopedScreens screens({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    // The area's centre is x = 64 + 928 = 992 and y = 540. The frame measures 304 x 285 and halves
    // round down, which gives the position (992 - 152, 540 - 142) = (840, 398).
    screens.available(0, QRect(64, 0, 1856, 1080));
    QxWindow frame(content(), nullptr, true, false, QxWindow::OkButton, false);
    frame.centerScreen();
    QCOMPARE(frame.pos(), QPoint(64 + 928 - 304 / 2, 540 - 285 / 2));

    // Lies on top of the first set of screens while both live. The same frame is centred again,
    // now below a panel of 28 pixels: (512 - 152, 28 + 370 - 142) = (360, 256).
    ScopedScreens topPanel({QRect(0, 0, 1024, 768)});
    topPanel.available(0, QRect(0, 28, 1024, 740));
    frame.centerScreen();
    QCOMPARE(frame.pos(), QPoint(512 - 152, 28 + 370 - 285 / 2));
}

void QxWindowTest::centresOverItsParent()
{
    // Declared before the frame so that the frame is destroyed first; in the reverse order the
    // parent would delete a child that lives on the stack. It is never shown, so its geometry must
    // count even while hidden.
    QWidget parent;
    // Odd sizes pin down the rounding: 801 / 2 is 400 and 601 / 2 is 300, so the frame lands at
    // (100 + 400 - 152, 120 + 300 - 142) = (348, 278).
    parent.setGeometry(100, 120, 801, 601);
    QxWindow frame(content(), &parent, true, false, QxWindow::OkButton, false);
    frame.move(7, 7);
    frame.centerInParentWindow();
    QCOMPARE(frame.pos(), QPoint(100 + 400 - 152, 120 + 300 - 285 / 2));

    QxWindow orphan(content(), nullptr, true, false, QxWindow::OkButton, false);
    orphan.move(7, 7);
    // Without a parent the call must leave the position alone and not fall back to the screen.
    orphan.centerInParentWindow();
    QCOMPARE(orphan.pos(), QPoint(7, 7));
}

// As the class is declared in this .cpp file, its moc output has to be included after it.
QX_TEST_CLASS(QxWindowTest)
#include "QxWindowTest.moc"
