// The online terms dialog over the fake engine: its states (no country,
// country, ticked), the terms link with and without a country, OK giving
// the code once, Cancel, close and Escape, the texts, and the dialog as the
// online account controller runs it.
#include "online/OnlineTestSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "controller/FlowDialogs.h"
#include "view/online/SlaDialog.h"
#include "view/online/SlaWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using qx::test::child;
using qx::view::SlaDialog;

namespace {

// Gives the combo box three rows, which the tests address by index: 0 is the empty entry, 1 France
// ("FR") and 2 Germany ("DE").
const char kSlaCountries[] =
    "<result><sla country=\"FR\">France</sla><sla country=\"DE\">Germany</sla></result>";

// Box enabled, box ticked, OK enabled.
QString state(const SlaDialog& dialog)
{
    // "box" needs the check box both enabled and checkable, so a box blocked in either way reads
    // "no-box". A full state is for example "box ticked ok".
    const QCheckBox* box = child<QCheckBox>(dialog, "acceptCheckbox");
    return QString("%1 %2 %3")
        .arg(box->isEnabled() && box->isCheckable() ? "box" : "no-box")
        .arg(box->isChecked() ? "ticked" : "unticked")
        .arg(child<QPushButton>(dialog, "okButton")->isEnabled() ? "ok" : "no-ok");
}

// Takes the row in the combo box, not a country code. Changing the index in code sends the same
// change signal as a choice by the user.
void choose(SlaDialog& dialog, int index)
{
    child<QComboBox>(dialog, "comboBox")->setCurrentIndex(index);
}

void tick(SlaDialog& dialog)
{
    // The box has no text: a click lands on its indicator.
    child<QCheckBox>(dialog, "acceptCheckbox")->click();
}

} // namespace

// Each test builds its dialog after init() has loaded the two countries into the account
// controller, where the dialog finds its list. Most of them work on the dialog alone;
// theControllerRunsIt goes through the controller.
class SlaDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        // Has to come before the list is loaded, because freshStart() resets the controller that
        // takes it.
        onlinetest::freshStart();
        qx::controller::OnlineBackupController::getInstance()->loadSLAList(kSlaCountries);
        qx::test::clearOpenedUrls();
    }
    void cleanup() { onlinetest::finish(); }

    void theListHoldsAnEmptyEntryAndTheCountries();
    void states();
    void theTermsLinkCarriesTheCountry_data();
    void theTermsLinkCarriesTheCountry();
    void okGivesTheCodeOnce();
    void cancelAndCloseGiveZero_data();
    void cancelAndCloseGiveZero();
    void escapeLeavesItOpen();
    void texts();
    void theControllerRunsIt();
};

void SlaDialogTest::theListHoldsAnEmptyEntryAndTheCountries()
{
    SlaDialog dialog;
    const QComboBox* box = child<QComboBox>(dialog, "comboBox");
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QString());
    // The empty entry has no code at all, which is why getSelectedCountry() gives an empty string
    // below.
    QVERIFY(!box->itemData(0).isValid());
    QCOMPARE(box->itemText(2), QString("Germany"));
    QCOMPARE(box->itemData(2).toString(), QString("DE"));
    // The name is compared exactly as the view spells it, "countiesListComboBox".
    QCOMPARE(box->view()->objectName(), QString("countiesListComboBox"));
    QVERIFY(qobject_cast<QTableView*>(box->view()) != nullptr);
    QCOMPARE(dialog.form()->getSelectedCountry(), QString());
}

void SlaDialogTest::states()
{
    SlaDialog dialog;
    dialog.show();
    // The states are collected and compared in one go, so a failure is seen within the whole
    // sequence of steps.
    QStringList seen;
    tick(dialog); // no country: the box cannot be ticked
    seen << state(dialog);
    choose(dialog, 1);
    seen << state(dialog);
    tick(dialog);
    seen << state(dialog);
    choose(dialog, 2); // another country keeps the tick
    seen << state(dialog);
    // Going back to the empty entry takes the tick away, and choosing a country afterwards does
    // not bring it back: the terms have to be accepted again.
    choose(dialog, 0);
    seen << state(dialog);
    choose(dialog, 1);
    seen << state(dialog);
    QCOMPARE(seen, QStringList({"no-box unticked no-ok", "box unticked no-ok", "box ticked ok",
                                "box ticked ok", "no-box unticked no-ok", "box unticked no-ok"}));
}

void SlaDialogTest::theTermsLinkCarriesTheCountry_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("country");
    // Without a country the link still opens, with "000" in place of the code.
    QTest::newRow("none") << 0 << "000";
    QTest::newRow("Germany") << 2 << "DE";
}

void SlaDialogTest::theTermsLinkCarriesTheCountry()
{
    QFETCH(int, index);
    QFETCH(QString, country);
    SlaDialog dialog;
    choose(dialog, index);
    const QString before = state(dialog);
    // Sent by hand with the href that the label's text carries (see texts()), so the test does not
    // depend on where the link is drawn. The href comes back as the query item "origine".
    emit child<QLabel>(dialog, "acceptSlaLabel")->linkActivated("slavalidation");
    QCOMPARE(qx::test::openedUrls().size(), 1);
    const QUrl opened = qx::test::openedUrls().first();
    QCOMPARE(opened.scheme(), QString("https"));
    const QUrlQuery query(opened);
    QCOMPARE(query.queryItemValue("origine"), QString("slavalidation"));
    QCOMPARE(query.queryItemValue("country"), country);
    // Opening the terms is not accepting them: box, tick and OK stay as they were.
    QCOMPARE(state(dialog), before);
}

void SlaDialogTest::okGivesTheCodeOnce()
{
    SlaDialog dialog;
    QSignalSpy chosen(&dialog, &SlaDialog::signal_okButtonClicked);
    dialog.show();
    choose(dialog, 2);
    tick(dialog);
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    // One click must give one signal, with the code "DE" and not the name shown in the list.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), QString("DE"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void SlaDialogTest::cancelAndCloseGiveZero_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("Cancel") << true;
    QTest::newRow("close") << false;
}

void SlaDialogTest::cancelAndCloseGiveZero()
{
    QFETCH(bool, cancel);
    SlaDialog dialog;
    QSignalSpy chosen(&dialog, &SlaDialog::signal_okButtonClicked);
    // The country is chosen before exec(), since the box cannot be ticked without one. The dialog
    // is then left with OK possible, and still gives no code.
    choose(dialog, 1);
    // exec() blocks, so these steps are queued first and run once its event loop has started.
    QTimer::singleShot(0, &dialog, [&] {
        tick(dialog);
        if (cancel)
            QTest::mouseClick(child<QPushButton>(dialog, "rejectButton"), Qt::LeftButton);
        else
            dialog.close();
    });
    // 0 is QDialog::Rejected; Cancel and closing the window look the same to the caller.
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(chosen.count(), 0);
}

void SlaDialogTest::escapeLeavesItOpen()
{
    SlaDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A plain QDialog rejects itself on Escape; this one has to stay.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
}

void SlaDialogTest::texts()
{
    SlaDialog dialog;
    QSignalSpy changed(&dialog, &SlaDialog::signal_languageChanged);
    dialog.slot_localize();
    // One call of slot_localize() passes the change on exactly once.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(child<QLabel>(dialog, "titleLabel")->text(), QString("T(QT_SLA_MIGRATION_TITLE)"));
    QCOMPARE(child<QLabel>(dialog, "explanationLabel")->text(), QString("T(QT_SLA_MIGRATION_EXPLANATION)"));
    QCOMPARE(child<QLabel>(dialog, "selectCountryLabel")->text(), QString("T(QT_SELECT_COUNTRY)"));
    // The href is fixed and not translated. It is what linkActivated hands over, so it has to
    // match the value used in theTermsLinkCarriesTheCountry.
    QCOMPARE(child<QLabel>(dialog, "acceptSlaLabel")->text(),
             QString("<a id='linkMorvane' href='slavalidation' style='color: rgb(42, 115, "
                     "175);'>T(QT_SLA_VALIDATION)</a>"));
    QCOMPARE(child<QPushButton>(dialog, "okButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_OK)"));
}

void SlaDialogTest::theControllerRunsIt()
{
    const QSharedPointer<qx::controller::OnlineBackupController> online =
        qx::controller::OnlineBackupController::getInstance();
    // Registered before the handler is called, since the handler has the terms dialog made through
    // it.
    qx::controller::FlowDialogs::setTermsDialogMaker(&SlaDialog::makeForController);
    QSignalSpy accepted(online.data(), &qx::controller::OnlineBackupController::signal_slaAccepted);
    // onlineErrorHandler() returns only after the dialog has ended, so the user's steps are queued
    // beforehand and run inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        // The test does not hold the dialog the controller makes and finds it as the active modal
        // widget. With another widget there, or none, the steps are left out and the signal count
        // below fails.
        auto* dialog = qobject_cast<SlaDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        choose(*dialog, 1);
        tick(*dialog);
        QTest::mouseClick(child<QPushButton>(*dialog, "okButton"), Qt::LeftButton);
    });
    // Bounded: whatever is still open then is rejected.
    QTimer guard;
    guard.setSingleShot(true);
    // Without this, a dialog that nobody answers would keep the handler, and the whole test run,
    // waiting. After 5 seconds it is rejected and the test fails at the signal count.
    connect(&guard, &QTimer::timeout, [] {
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            open->reject();
    });
    guard.start(5000);
    // The handler returns the error's code even though the terms were accepted; the acceptance
    // travels by signal_slaAccepted alone.
    QCOMPARE(online->onlineErrorHandler("WAITING_FOR_SLA"), qx::online::ONLINE_ERROR_WAITING_FOR_SLA);
    qx::controller::FlowDialogs::setTermsDialogMaker(nullptr);
    QCOMPARE(accepted.count(), 1);
    // Row 1 was chosen in the dialog, hence "FR".
    QCOMPARE(accepted.first().first().toString(), QString("FR"));
}

QX_TEST_CLASS(SlaDialogTest)
#include "SlaDialogTest.moc"
