// The manager-launch password dialog over the fake engine (texts "T(key)"):
// the explanation's order, the masked field, the wrong-password line, what
// OK sends, and Cancel and a close both ending it Rejected.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "fakeengine/FakeEngine.h"
#include "support/ChildWidget.h"
#include "view/login/BackupManagerLoginDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::test::child;
using qx::view::BackupManagerLoginDialog;

// Drives the password dialog through its public calls and its child widgets, found by object name,
// and watches its signals with spies. The owner names a profile, shows the dialog, gets the name
// and typed password in one login signal, and may then flag a bad password and show it again. OK
// only hides the dialog; Cancel and closing the window end it. The tests keep these two ways out
// apart.
class BackupManagerLoginDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void explanation_data();
    void explanation();
    void okSendsNameAndTypedPasswordAndKeepsIt();
    void badPasswordLine();
    void cancelAndCloseReject_data();
    void cancelAndCloseReject();
};

void BackupManagerLoginDialogTest::init()
{
    // Engine, factory and edition are renewed before each test and data row, ahead of any dialog,
    // which takes its texts from them as it is built.
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest();
}

void BackupManagerLoginDialogTest::explanation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Work" << "my cat"
                           << "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT) : my cat\n\n"
                              "T(QT_BACKUP_BCKP_PROFILE_CREATE_NAME_TEXT) Work\n\n"
                              "T(QT_SYNC_IHM_PASSWD_ENTER)";
    // An empty hint keeps its heading and the separator, so the line reads " : " with nothing
    // after it; the line is not dropped.
    QTest::newRow("no hint") << "Home" << ""
                             << "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT) : \n\n"
                                "T(QT_BACKUP_BCKP_PROFILE_CREATE_NAME_TEXT) Home\n\n"
                                "T(QT_SYNC_IHM_PASSWD_ENTER)";
    // The hint is the user's: shown as typed, never as markup.
    QTest::newRow("markup in the hint") << "Work" << "<b>x</b>"
                                        << "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT) : <b>x</b>\n\n"
                                           "T(QT_BACKUP_BCKP_PROFILE_CREATE_NAME_TEXT) Work\n\n"
                                           "T(QT_SYNC_IHM_PASSWD_ENTER)";
}

void BackupManagerLoginDialogTest::explanation()
{
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QFETCH(QString, shown);
    BackupManagerLoginDialog dialog("unused", nullptr);
    // Puts text in the field so that the empty field checked below proves that naming a profile
    // clears what was typed for the previous one.
    child<QLineEdit>(dialog, "lineEdit")->setText("left over");
    dialog.setProfileManager(name, hint);
    QCOMPARE(child<QLabel>(dialog, "managerLabel")->text(), shown);
    // The text alone reads the same either way, so the format is checked too: left to detect
    // markup by itself, QLabel would draw the hint "<b>x</b>" as a bold x.
    QCOMPARE(child<QLabel>(dialog, "managerLabel")->textFormat(), Qt::PlainText);
    QCOMPARE(child<QLineEdit>(dialog, "lineEdit")->text(), QString());
    QCOMPARE(child<QLineEdit>(dialog, "lineEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.windowTitle(), QString("T(PRODUCTNAME)"));
    QCOMPARE(child<QPushButton>(dialog, "okButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_OK)"));
    QCOMPARE(child<QPushButton>(dialog, "rejectButton")->text(), QString("T(QT_BACKUP_BCKP_G_CANCEL)"));
}

void BackupManagerLoginDialogTest::okSendsNameAndTypedPasswordAndKeepsIt()
{
    // Before any profile: an empty name, an empty password.
    {
        BackupManagerLoginDialog dialog("unused", nullptr);
        QSignalSpy login(&dialog, &BackupManagerLoginDialog::signal_login);
        QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        QCOMPARE(login.size(), 1);
        // OK does not insist on a profile or a password: the signal still goes out, with both
        // values empty, and the receiver must cope with that.
        QCOMPARE(login.at(0), QList<QVariant>({QString(), QString()}));
    }
    BackupManagerLoginDialog dialog("unused", nullptr);
    dialog.setProfileManager("Work", "hint");
    dialog.setBadPassword(true);
    dialog.show();
    QSignalSpy login(&dialog, &BackupManagerLoginDialog::signal_login);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::keyClicks(child<QLineEdit>(dialog, "lineEdit"), "s3cret");
    // Typing has hidden the line set above, so it is raised again to be visible at the moment OK
    // is pressed.
    dialog.setBadPassword(true);
    QVERIFY(child<QLabel>(dialog, "badPassword")->isVisibleTo(&dialog));
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(login.size(), 1);
    QCOMPARE(login.at(0), QList<QVariant>({QString("Work"), QString("s3cret")}));
    QVERIFY(!dialog.isVisible());
    // With the dialog hidden, isVisible() would be false for every child. isVisibleTo() leaves the
    // dialog's own state out and so shows that OK really took the line down.
    QVERIFY(!child<QLabel>(dialog, "badPassword")->isVisibleTo(&dialog));
    // Neither signal comes, because OK hides the dialog without finishing it. The owner still has
    // to judge the password and may show the same dialog again, so waiting for accepted() would
    // never end.
    QCOMPARE(accepted.size() + rejected.size(), 0);
    // Shown again after a wrong password: the typed text is still there.
    dialog.setBadPassword(true);
    dialog.show();
    // Only naming a profile empties the field; hiding and showing do not, so the user can correct
    // a typing slip.
    QCOMPARE(child<QLineEdit>(dialog, "lineEdit")->text(), QString("s3cret"));
}

// The line starts hidden although its text is already set, and it goes away in two ways: by an
// edit in the field or by the owner passing false.
void BackupManagerLoginDialogTest::badPasswordLine()
{
    BackupManagerLoginDialog dialog("unused", nullptr);
    dialog.setProfileManager("Work", "hint");
    dialog.show();
    QLabel* line = child<QLabel>(dialog, "badPassword");
    QVERIFY(!line->isVisible());
    QCOMPARE(line->text(), QString("T(QT_BACKUP_BCKP_PROFILE_LOGIN_PASSWORD_ERROR)"));
    dialog.setBadPassword(true);
    QVERIFY(line->isVisible());
    // The next edit hides it.
    QTest::keyClick(child<QLineEdit>(dialog, "lineEdit"), Qt::Key_A);
    QVERIFY(!line->isVisible());
    dialog.setBadPassword(true);
    dialog.setBadPassword(false);
    QVERIFY(!line->isVisible());
}

void BackupManagerLoginDialogTest::cancelAndCloseReject_data()
{
    QTest::addColumn<bool>("byClose");
    QTest::newRow("cancel") << false;
    QTest::newRow("close") << true;
}

void BackupManagerLoginDialogTest::cancelAndCloseReject()
{
    QFETCH(bool, byClose);
    BackupManagerLoginDialog dialog("unused", nullptr);
    dialog.setProfileManager("Work", "hint");
    dialog.show();
    QSignalSpy login(&dialog, &BackupManagerLoginDialog::signal_login);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Watches the window's own close signal, which must stay silent both ways: an owner learns of
    // the end from rejected() alone.
    QSignalSpy closed(&dialog, &qx::view::QxWindow::signal_windowClosed);
    if (byClose)
        QVERIFY(dialog.close());
    else
        QTest::mouseClick(child<QPushButton>(dialog, "rejectButton"), Qt::LeftButton);
    // Exactly one: closing the window also goes through the dialog's rejection, and a second
    // signal would make the owner handle the same refusal twice.
    QCOMPARE(rejected.size(), 1);
    // The password leaves the dialog through OK only, so neither way out may send a login.
    QCOMPARE(login.size(), 0);
    QCOMPARE(closed.size(), 0);
    QVERIFY(!dialog.isVisible());
}

QX_TEST_CLASS(BackupManagerLoginDialogTest)
#include "BackupManagerLoginDialogTest.moc"
