// The vault main window's online views over the fake engine: the offer
// panel (its texts, the button's request, visiting mode once and for
// ever), the logged-in band (texts, restore by edition, space from the
// profile, log-out, drops: URLs passed on as they come, anything else the
// error signal, drags accepted whatever they carry) and the online dialog
// (hidden on every close and shown again as it was left; the footnote
// italic from "AR" on).
#include "online/OnlineTestSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"

#include "core/AppActionController.h"
#include "view/online/LockvaneOnlineDialog.h"
#include "view/online/MainWindowOnlineLogged.h"
#include "view/online/MainWindowOnlineNotLogged.h"
#include "view/online/OnlineFormWidget.h"
#include "view/online/OnlinePanelPages.h"
#include "view/online/OnlinePanelWidget.h"
#include "view/online/OnlineRemoteWidget.h"
#include "view/online/OnlineSpaceWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>

using qx::test::child;
using qx::view::LockvaneOnlineDialog;
using qx::view::MainWindowOnlineLogged;
using qx::view::MainWindowOnlineNotLogged;
using qx::view::OnlineLoginVisit;

namespace {

// What a drop of `data` on the widget ends with: the action the widget
// took and whether it accepted.
Qt::DropAction dropOn(QWidget& widget, QMimeData& data)
{
    // Both actions are offered, so the result tells which one the widget settled on. sendEvent()
    // returns after the widget has handled the event, so the event can live on the stack and be
    // read right after.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    // As in a real drag, a widget that refuses the entry gets no drop.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    // Qt creates drop events as not accepted, so an accepted one means that the widget took it.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

bool shownIn(const QWidget* widget, const QWidget& window)
{
    // isVisibleTo() asks whether the widget would show if the window did, so it also works for a
    // window not on screen. A null widget counts as not shown.
    return widget != nullptr && widget->isVisibleTo(&window);
}

} // namespace

// The views read the edition, the profile and the language while they are built or localised, so a
// test sets these first and creates its view afterwards.
class VaultOnlineViewsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { m_edition = onlinetest::freshStart(); }
    void cleanup()
    {
        // The footnote test switches to "AR". Setting the language back here also covers a test
        // that stops at a failed check.
        qx::core::AppActionController::getInstance()->setLanguage("EN");
        onlinetest::finish();
    }

    void theOfferShowsItsTextsAndAsksForTheDialog();
    void visitingModeReplacesTheSellingPointsOnceAndForEver();
    void theLoggedBandShowsItsTextsAndTheSpace();
    void theRestoreButtonFollowsTheEdition_data();
    void theRestoreButtonFollowsTheEdition();
    void theLogoutButtonLogsTheAccountOut();
    void threeDroppedFilesGiveOneSignal();
    void aDropWithoutUrlsGivesTheErrorSignalOnly();
    void theOnlineDialogHidesOnCloseAndKeepsItsState();
    void theDialogFootnoteTurnsItalicInArabic();

  private:
    // The edition that freshStart() put in place. Tests change its flags through this pointer
    // before they create a view.
    QSharedPointer<edition::TestEdition> m_edition;
};

void VaultOnlineViewsTest::theOfferShowsItsTextsAndAsksForTheDialog()
{
    MainWindowOnlineNotLogged offer(nullptr);
    offer.slot_localize();
    QCOMPARE(offer.size(), QSize(930, 210));
    QCOMPARE(child<QLabel>(offer, "offer_txt")->text(), QString("T(QT_BCKP_ONLINE_XW_OFFER)"));
    QCOMPARE(child<QPushButton>(offer, "createButton")->text(), QString("T(QT_BCKP_ONLINE_XW_ACTIVATE_NOW)"));
    QCOMPARE(child<QLabel>(offer, "xw_not_logged_txt2")->text(), QString("T(QT_BCKP_ONLINE_XW_TXT2)"));
    QCOMPARE(child<QLabel>(offer, "freeSpaceLbl")->text(), QString("T(QT_ONLINE_STAR_TREVANT)"));
    // The offer does not open the dialog itself; it asks for it with this signal.
    QSignalSpy asked(&offer, &MainWindowOnlineNotLogged::signal_displayOnlinePopup);
    QTest::mouseClick(child<QPushButton>(offer, "createButton"), Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
}

void VaultOnlineViewsTest::visitingModeReplacesTheSellingPointsOnceAndForEver()
{
    MainWindowOnlineNotLogged offer(nullptr);
    offer.slot_localize();
    offer.show();
    // The page for visitors does not exist until displayVisitMode() is called for the first time.
    QVERIFY(offer.visitPanel() == nullptr);

    // The argument says whether there is an account. With false the page shows the text for no
    // account and hides the access link; with true, further down, both change.
    offer.displayVisitMode(false);
    OnlineLoginVisit* visit = offer.visitPanel();
    QVERIFY(visit != nullptr);
    QVERIFY(offer.isVisitMode());
    QVERIFY(shownIn(visit, offer));
    // The button goes together with the arrows and texts. On a failure QVERIFY2 prints the name of
    // the widget that was still shown.
    for (const char* gone : {"arrow1", "arrow2", "arrow3", "xw_not_logged_txt1", "xw_not_logged_txt2",
                             "xw_not_logged_txt3", "createButton"})
        QVERIFY2(!shownIn(child<QWidget>(offer, gone), offer), gone);
    QCOMPARE(offer.contentsMargins(), QMargins(0, 0, 100, 0));
    QCOMPARE(visit->maximumWidth(), 10000);
    QCOMPARE(child<QLabel>(*visit, "onlineMarketingTxt")->text(), QString("T(QT_OB_VISITINGPC_NOACCOUNT)"));
    QVERIFY(!shownIn(child<QPushButton>(*visit, "onlineAccessLink"), offer));

    // Later calls only tell the same page about the account; a new
    // localisation of the offer does not bring the selling points back.
    offer.displayVisitMode(true);
    offer.slot_localize();
    // The same pointer, and below it a single child of that type: the second call must reuse the
    // page, not put another one over it.
    QCOMPARE(offer.visitPanel(), visit);
    QCOMPARE(offer.findChildren<OnlineLoginVisit*>().size(), 1);
    QCOMPARE(child<QLabel>(*visit, "onlineMarketingTxt")->text(), QString("T(QT_OB_VISITINGPC)"));
    QVERIFY(shownIn(child<QPushButton>(*visit, "onlineAccessLink"), offer));
    QVERIFY(!shownIn(child<QWidget>(offer, "xw_not_logged_txt1"), offer));
    QVERIFY(!shownIn(child<QWidget>(offer, "createButton"), offer));
}

void VaultOnlineViewsTest::theLoggedBandShowsItsTextsAndTheSpace()
{
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    // Sizes are bytes in text form: 1048576 is 1 MB and 4194304 is 4 MB, counted in steps of 1024.
    // The bar works in whole MB here, hence maximum 4 and value 1 below.
    profile->setUsedOnlineSpace("1048576");
    profile->setTotalOnlineSpace("4194304");
    MainWindowOnlineLogged band(profile, nullptr);
    band.slot_localize();
    QCOMPARE(child<QLabel>(band, "onlineTitle")->text(), QString("T(QT_QJ_MY_ONLINE_VAULT)"));
    QPushButton* settings = child<QPushButton>(band, "onlineSettingBtn");
    QCOMPARE(settings->text(), QString("T(BCKP_ADVANCED_SETTINGS_PANEL_SECOND_TAB)"));
    QCOMPARE(settings->toolTip(), QString("<html>T(QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_OPTION_BTN)</html>"));
    QCOMPARE(child<QPushButton>(band, "goOnlineBtn")->text(), QString("T(QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA)"));
    QPushButton* logout = child<QPushButton>(band, "logoutBtn");
    // The log-out button carries no text, so its tooltip is what names it.
    QCOMPARE(logout->text(), QString());
    QCOMPARE(logout->toolTip(), QString("<html>T(QT_BACKUP_ONLINE_LOGOUT_TOOLTIP)</html>"));
    // The progress panel without its spinner, the space from the profile.
    QVERIFY(band.progressPanel()->spinner() == nullptr);
    const QProgressBar* space = child<QProgressBar>(*band.spaceBar(), "spaceProgressBar");
    QCOMPARE(space->maximum(), 4);
    QCOMPARE(space->value(), 1);
    // The controller sets the used space first, then the total.
    profile->setUsedOnlineSpace("3145728");
    // 3145728 bytes are 3 x 1048576, shown as "3.0" MB. A total that is no number counts as 0 and
    // is shown in bytes. slot_localize() is not called again, so the label follows the profile by
    // itself.
    profile->setTotalOnlineSpace("not a number");
    QCOMPARE(child<QLabel>(*band.spaceBar(), "sizeMessageLabel")->text(),
             QString("used 3.0 T(QT_BACKUP_BCKP_G_MB) of 0 T(QT_BACKUP_BCKP_G_B)"));

    QSignalSpy settingsAsked(&band, &MainWindowOnlineLogged::signal_openAdvancedSettings);
    QTest::mouseClick(settings, Qt::LeftButton);
    QCOMPARE(settingsAsked.count(), 1);
}

void VaultOnlineViewsTest::theRestoreButtonFollowsTheEdition_data()
{
    QTest::addColumn<bool>("onlineRestore");
    QTest::newRow("online restore") << true;
    QTest::newRow("no online restore") << false;
}

void VaultOnlineViewsTest::theRestoreButtonFollowsTheEdition()
{
    QFETCH(bool, onlineRestore);
    // Set before the band is built, so that the band finds the flag in its final state.
    m_edition->onlineRestore = onlineRestore;
    MainWindowOnlineLogged band(onlinetest::openProfile("bob@example.com"), nullptr);
    band.slot_localize();
    band.show();
    QPushButton* restore = child<QPushButton>(band, "restoreBtn");
    QCOMPARE(restore->isVisible(), onlineRestore);
    QCOMPARE(restore->toolTip(), QString("<html>T(QT_BACKUP_RESTORE_ONLINE_TOOLTIP)</html>"));
    QSignalSpy asked(&band, &MainWindowOnlineLogged::signal_openRestore);
    // click() in code also reaches a hidden button, which a mouse cannot. The count of 0 therefore
    // shows that the request is blocked as well as the button hidden.
    restore->click();
    QCOMPARE(asked.count(), onlineRestore ? 1 : 0);
}

void VaultOnlineViewsTest::theLogoutButtonLogsTheAccountOut()
{
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    // Password and space get values of their own first, so that the log-out has something to
    // clear.
    profile->setOnlinePwd("secret");
    profile->setUsedOnlineSpace("10");
    profile->setTotalOnlineSpace("20");
    MainWindowOnlineLogged band(profile, nullptr);
    // The spy watches the controller, not the band: the button has to lead to a real log-out
    // there. The signal's argument false stands for the logged-out state.
    QSignalSpy state(qx::controller::OnlineBackupController::getInstance().data(),
                     &qx::controller::OnlineBackupController::signal_switchOnlineState);
    QTest::mouseClick(child<QPushButton>(band, "logoutBtn"), Qt::LeftButton);
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.at(0).at(0).toBool(), false);
    QVERIFY(profile->getOnlinePwd().isEmpty());
    // The total is set to the text "0", not to an empty string.
    QCOMPARE(profile->getTotalOnlineSpace(), QString("0"));
}

void VaultOnlineViewsTest::threeDroppedFilesGiveOneSignal()
{
    MainWindowOnlineLogged band(onlinetest::openProfile("bob@example.com"), nullptr);
    QSignalSpy dropped(&band, &MainWindowOnlineLogged::signal_ItemsDropped);
    QSignalSpy wrong(&band, &MainWindowOnlineLogged::signal_urlErrorDropped);
    // A network item goes on as it came: the bridge decides.
    const QList<QUrl> urls = {QUrl::fromLocalFile("/home/bob/a.txt"), QUrl::fromLocalFile("/home/bob/docs"),
                              QUrl("smb://server/share/b.txt")};
    QMimeData data;
    data.setUrls(urls);
    // Move was offered too, but the band takes a copy, which tells the source to keep its files.
    QCOMPARE(dropOn(band, data), Qt::CopyAction);
    QCOMPARE(dropped.count(), 1);
    // The list has to arrive complete and in order, the folder and the smb address included, in a
    // single signal.
    QCOMPARE(dropped.at(0).at(0).value<QList<QUrl>>(), urls);
    QCOMPARE(wrong.count(), 0);
}

void VaultOnlineViewsTest::aDropWithoutUrlsGivesTheErrorSignalOnly()
{
    MainWindowOnlineLogged band(onlinetest::openProfile("bob@example.com"), nullptr);
    QSignalSpy dropped(&band, &MainWindowOnlineLogged::signal_ItemsDropped);
    QSignalSpy wrong(&band, &MainWindowOnlineLogged::signal_urlErrorDropped);
    QMimeData data;
    data.setText("just some text");
    // The drag is welcome whatever it carries; only the drop decides.
    QCOMPARE(dropOn(band, data), Qt::CopyAction);
    // The drop counts as accepted although it holds nothing usable. The error signal alone tells
    // the two cases apart, and the signal for items must stay silent.
    QCOMPARE(wrong.count(), 1);
    QCOMPARE(dropped.count(), 0);
}

void VaultOnlineViewsTest::theOnlineDialogHidesOnCloseAndKeepsItsState()
{
    // These flags choose the form of the dialog tested here and have to be set before it is
    // created.
    m_edition->vault = true;
    m_edition->oneAccount = true;
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile(QString());
    // Declared before the dialog and made its parent, so the dialog is deleted with it if a check
    // below ends the test early.
    QWidget mainWindow;
    mainWindow.show();
    // QPointer turns null when the dialog is deleted, which lets the test tell hiding from
    // deleting.
    QPointer<LockvaneOnlineDialog> dialog(new LockvaneOnlineDialog(profile, &mainWindow));
    dialog->slot_localize();
    // Creating and localising the dialog does not show it; that is left to the caller.
    QVERIFY(dialog->isHidden());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!dialog->isButtonRowShown());
    QCOMPARE(child<QLabel>(*dialog, "movedStarLabel")->text(), QString("T(QT_ONLINE_STAR_TREVANT)"));
    // The panel's simple version: pages only.
    qx::view::OnlinePanelWidget* panel = dialog->onlinePanel();
    // The panel sits in the dialog's centre frame, without the titles and the star text it can
    // show elsewhere; the dialog has a footnote label of its own.
    QCOMPARE(panel->parentWidget(), child<QFrame>(*dialog, "onlineCenterFrame"));
    for (const char* gone : {"onlineCreateTitle", "advertiseLabel", "starLabel"})
        QVERIFY2(!child<QWidget>(*panel, gone)->isVisibleTo(panel), gone);

    dialog->setWindowOpacity(1.0);
    dialog->show();
    // The user switches to signing in, then closes the window.
    QCheckBox* box = child<QCheckBox>(*panel->creationPage(), "logginCheckBox");
    // Leaves a visible trace in the form, which must still be there when the dialog is shown
    // again.
    box->click();
    QVERIFY(panel->creationPage()->form()->isLogginMode());
    QSignalSpy closed(dialog.data(), &LockvaneOnlineDialog::signal_windowClosed);
    QVERIFY(dialog->close());
    // Closing must neither delete the dialog nor report a closed window, because the same object
    // is shown again below.
    QVERIFY(!dialog.isNull());
    QVERIFY(dialog->isHidden());
    QCOMPARE(closed.count(), 0);

    dialog->show();
    // The same panel object and the box still ticked: the pages are kept, not rebuilt with each
    // show().
    QCOMPARE(dialog->onlinePanel(), panel);
    QVERIFY(box->isChecked());
    QVERIFY(panel->creationPage()->form()->isLogginMode());

    // The form's cancel hides it the same way.
    emit panel->creationPage()->form()->signal_closeOnlineDialog();
    // A cancel from inside the form must lead to the same end as the window's close button:
    // hidden, still alive and ready to be shown.
    QVERIFY(!dialog.isNull());
    QVERIFY(dialog->isHidden());
    dialog->show();
    QVERIFY(dialog->isVisible());
    // Deleted here while its parent still lives; the parent then drops it from its children, so it
    // is not deleted twice.
    delete dialog.data();
}

void VaultOnlineViewsTest::theDialogFootnoteTurnsItalicInArabic()
{
    LockvaneOnlineDialog dialog(onlinetest::openProfile(QString()), nullptr);
    dialog.slot_localize();
    const QLabel* star = child<QLabel>(dialog, "movedStarLabel");
    // Checked before the switch, so that the italic found later is known to come from "AR".
    QVERIFY(!star->font().italic());
    qx::core::AppActionController::getInstance()->setLanguage("AR");
    dialog.slot_localize();
    QVERIFY(star->font().italic());
    qx::core::AppActionController::getInstance()->setLanguage("EN");
    dialog.slot_localize();
    // Going back to "EN" leaves the footnote italic: localising turns the style on for "AR" but
    // does not turn it off again. A dialog created afresh in "EN" starts upright, as the first
    // check shows.
    QVERIFY(star->font().italic());
}

QX_TEST_CLASS(VaultOnlineViewsTest)
#include "VaultOnlineViewsTest.moc"
