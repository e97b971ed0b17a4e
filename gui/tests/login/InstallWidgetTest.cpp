// The install-drive page over the fake engine (texts "T(key)") in the
// shipped edition, with scripted drive lists: the default drive checked
// after each rebuild, the kinds' buttons and tooltips, the low-space mark,
// no drive at all, the size texts, and the commit by double click.
#include "support/QxTest.h"

#include "support/ScriptedDrives.h"
#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/InstallPathSingleton.h"
#include "fakeengine/FakeEngine.h"
#include "support/ChildWidget.h"
#include "view/login/InstallWidgetv2.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using qx::core::InstallPathSingleton;
using qx::test::child;
using qx::view::InstallWidgetv2;

namespace installtest {


// Looks only inside the drive list, so the refresh button is not among the results. The order is
// that in which the buttons were added, which the tests match with the order of the scripted
// drives. A refresh rebuilds the row, so the tests ask again after it.
QList<QPushButton*> driveButtons(const InstallWidgetv2& page)
{
    return child<QWidget>(page, "widgetDrivesList")->findChildren<QPushButton*>();
}

// "objectName name checked low", one per button in row order.
QStringList row(const InstallWidgetv2& page)
{
    // A low, checked USB drive reads "usbButtonv3 full checked low". A button without the "low"
    // property gives an invalid variant, which counts as false, so the word is left out.
    QStringList out;
    for (const QPushButton* button : driveButtons(page))
        out << QString("%1 %2%3%4")
                   .arg(button->objectName(), button->text(), button->isChecked() ? " checked" : "",
                        button->property("low").toBool() ? " low" : "");
    return out;
}

QString sizeShown(const InstallWidgetv2& page)
{
    return child<QLabel>(page, "labelSize")->text();
}

} // namespace installtest

class InstallWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void rebuilds_data();
    void rebuilds();
    void lowSpaceMarksByTooltip_data();
    void lowSpaceMarksByTooltip();
    void aLowMusicPlayerKeepsItsPictures();
    void noDriveKeepsTheValues();
    void sizes_data();
    void sizes();
    void refreshSelectsTheDefaultAgain();
    void aDoubleClickCommits();
    void nothingToCommitWithoutAChoice();
    void texts();
};

void InstallWidgetTest::init()
{
    // The engine, the controllers and the install path are all kept for the whole process. Without
    // these resets a path committed by one test would be there for the next.
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    edition::make("LOCKVANEBRELLON");
}

void InstallWidgetTest::cleanup()
{
    // Qt Test calls cleanup even when a test has stopped at a failed check, so the style sheet
    // that one test sets on the application cannot change how the later ones draw.
    qApp->setStyleSheet(QString());
    InstallPathSingleton::resetForTesting();
    qx::core::ActionControllerLazyFactory::reset();
}

void InstallWidgetTest::rebuilds_data()
{
    // A drive is written as name, kind, free MiB, total MiB, path and description, parted by bars.
    // "KEY|REMOVABLE|100|4000|/media/key|A key" has 100 of 4000 MiB free.
    QTest::addColumn<QStringList>("drives");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("name");
    // The buttons keep the order of the list, but a removable drive is preferred as the default
    // over a fixed one listed before it.
    QTest::newRow("USB default though listed second")
        << QStringList{"Disk|FIXED|900|2000|/media/disk|A disk", "KEY|REMOVABLE|100|4000|/media/key|A key"}
        << QStringList{"hardButtonv3 Disk", "usbButtonv3 KEY checked"} << "KEY";
    // With no removable drive to prefer, the first of the list is checked.
    QTest::newRow("only network drives")
        << QStringList{"share|REMOTE|900|2000|/net/share|", "nas|REMOTE|900|2000|/net/nas|"}
        << QStringList{"networkButtonv3 share checked", "networkButtonv3 nas"} << "share";
    // The mark starts below 50 MiB: 49 has it and 50 does not. A low drive can still be the
    // default, as the first one is here.
    QTest::newRow("49 and 50 MiB free")
        << QStringList{"full|REMOVABLE|49|2000|/media/full|", "room|REMOVABLE|50|2000|/media/room|"}
        << QStringList{"usbButtonv3 full checked low", "usbButtonv3 room"} << "full";
    // The iPod is reported as removable but gets the music player's button, and the fixed drive is
    // chosen before it. "many" cannot be read as a number and counts as no free space, so that
    // drive is marked low.
    QTest::newRow("a music player and a size that is no number")
        << QStringList{"iPod|REMOVABLE|12|2000|/media/ipod|", "odd|FIXED|many|2000|/media/odd|"}
        << QStringList{"mp3Buttonv3 iPod low", "hardButtonv3 odd checked low"} << "odd";
}

void InstallWidgetTest::rebuilds()
{
    QFETCH(QStringList, drives);
    QFETCH(QStringList, row);
    QFETCH(QString, name);
    qx::test::scriptDrives(drives);
    InstallWidgetv2 page;
    // Made after the page and before show(), and it still catches one signal: the drives are
    // announced when the page is shown, not when it is constructed.
    QSignalSpy connected(&page, &InstallWidgetv2::signal_installDriveConnected);
    page.show();
    QCOMPARE(installtest::row(page), row);
    QCOMPARE(child<QLabel>(page, "labelName")->text(), name);
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.at(0).at(0).toBool(), true);
    for (QPushButton* button : installtest::driveButtons(page)) {
        QCOMPARE(button->size(), QSize(120, 125));
        QVERIFY(button->isCheckable());
        // Buttons of one parent that are auto-exclusive uncheck each other, which is what keeps a
        // single drive chosen in the row.
        QVERIFY(button->autoExclusive());
    }
}

void InstallWidgetTest::lowSpaceMarksByTooltip_data()
{
    // One drive for each row, so the test reads the tooltip of the only button. Low space goes
    // before the kind: a USB drive and a music player with too little room get the same text.
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("USB, 49") << "k|REMOVABLE|49|99|/k|" << "<html>T(QT_BCKP_INSTALL_LOW_SPACE)</html>";
    QTest::newRow("USB, 50") << "k|REMOVABLE|50|99|/k|" << "<html>T(QT_BACKUP_BCKP_INSTALL_PANEL_USB_DRIVE)</html>";
    QTest::newRow("hard drive") << "d|FIXED|500|999|/d|"
                                << "<html>T(QT_BACKUP_BCKP_INSTALL_PANEL_EXTERNAL_HARD_DRIVE)</html>";
    QTest::newRow("network") << "n|REMOTE|500|999|/n|" << "<html>T(QT_SYNC_NETWORKDRIVE)</html>";
    QTest::newRow("music player") << "mp3|REMOVABLE|500|999|/m|"
                                  << "<html>T(QT_BACKUP_BCKP_INSTALL_PANEL_MP3_PLAYER)</html>";
    QTest::newRow("low music player") << "mp3|REMOVABLE|3|999|/m|" << "<html>T(QT_BCKP_INSTALL_LOW_SPACE)</html>";
}

void InstallWidgetTest::lowSpaceMarksByTooltip()
{
    QFETCH(QString, drive);
    QFETCH(QString, tooltip);
    qx::test::scriptDrives({drive});
    InstallWidgetv2 page;
    page.show();
    QCOMPARE(installtest::driveButtons(page).size(), 1);
    QCOMPARE(installtest::driveButtons(page).at(0)->toolTip(), tooltip);
}

void InstallWidgetTest::aLowMusicPlayerKeepsItsPictures()
{
    // Drawn with the edition's sheet: a low USB drive changes its picture,
    // a low music player does not (the sheet has no low one for it).
    qApp->setStyleSheet(edition::make("LOCKVANEBRELLON")->getStyleSheet());
    // Two music players and two USB drives, equal in name within each pair. The free space, 3
    // against 90 MiB, is then the only thing that can make their pictures differ.
    qx::test::scriptDrives({"D|FIXED|900|2000|/d|", "mp3|REMOVABLE|3|99|/a|", "mp3|REMOVABLE|90|99|/b|",
                               "k|REMOVABLE|3|99|/c|", "k|REMOVABLE|90|99|/e|"});
    InstallWidgetv2 page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QList<QPushButton*> buttons = installtest::driveButtons(page);
    QCOMPARE(buttons.size(), 5);
    // The first USB drive is the default: the second one stays unchecked.
    QVERIFY(buttons.at(3)->isChecked());
    // Moves the check to the hard drive, so that all four buttons compared below are unchecked.
    // With the first USB drive still checked, its picture could differ for that reason alone.
    buttons.at(0)->click();
    QCOMPARE(buttons.at(1)->grab().toImage(), buttons.at(2)->grab().toImage());
    QVERIFY(buttons.at(3)->grab().toImage() != buttons.at(4)->grab().toImage());
}

void InstallWidgetTest::noDriveKeepsTheValues()
{
    // Starts with a drive, so there are values on the page that the empty list could wrongly
    // clear.
    qx::test::scriptDrives({"KEY|REMOVABLE|100|4000|/media/key|A key"});
    InstallWidgetv2 page;
    page.show();
    QCOMPARE(page.selectedPath(), QString("/media/key"));
    // Made after the first show, so it counts only the announcement of the refresh.
    QSignalSpy connected(&page, &InstallWidgetv2::signal_installDriveConnected);
    qx::test::scriptDrives({});
    QTest::mouseClick(child<QPushButton>(page, "refreshButton"), Qt::LeftButton);
    QCOMPARE(connected.count(), 1);
    // The signal comes for an empty list too, with false. A listener can go by this value, while
    // the selected path below still names the drive that has gone.
    QCOMPARE(connected.at(0).at(0).toBool(), false);
    QVERIFY(installtest::driveButtons(page).isEmpty());
    QCOMPARE(child<QLabel>(page, "warningNoDriveConnected")->text(), QString("T(QT_BCKP_NO_DRIVE_FOUND)"));
    QCOMPARE(child<QLabel>(page, "labelName")->text(), QString("KEY"));
    QCOMPARE(child<QLabel>(page, "labelDescription")->text(), QString("A key"));
    QCOMPARE(page.selectedPath(), QString("/media/key"));
    // A drive back: the label goes.
    qx::test::scriptDrives({"KEY|REMOVABLE|100|4000|/media/key|A key"});
    QTest::mouseClick(child<QPushButton>(page, "refreshButton"), Qt::LeftButton);
    // The label has to be gone and not merely hidden, since findChild would also find a hidden
    // one.
    QCOMPARE(page.findChild<QLabel*>("warningNoDriveConnected"), nullptr);
}

void InstallWidgetTest::sizes_data()
{
    QTest::addColumn<QString>("mebibytes");
    QTest::addColumn<QString>("text");
    // The unit changes at 1024 and the result has one decimal: 1536 / 1024 gives 1.5, and 2047 /
    // 1024 is 1.999, which rounds up to 2.0. Text that is no number counts as 0 and stays in the
    // smaller unit.
    QTest::newRow("1023") << "1023" << "1023.0T(QT_BACKUP_BCKP_G_MB)";
    QTest::newRow("1024") << "1024" << "1.0T(QT_BACKUP_BCKP_G_GB)";
    QTest::newRow("1536") << "1536" << "1.5T(QT_BACKUP_BCKP_G_GB)";
    QTest::newRow("2047") << "2047" << "2.0T(QT_BACKUP_BCKP_G_GB)";
    QTest::newRow("no number") << "x" << "0.0T(QT_BACKUP_BCKP_G_MB)";
}

void InstallWidgetTest::sizes()
{
    QFETCH(QString, mebibytes);
    QFETCH(QString, text);
    QCOMPARE(InstallWidgetv2::transformSize(mebibytes), text);
    // The tested size goes in as the total, with 500 MiB free throughout, so the label must read
    // "500.0" with its unit, a slash and the text just checked.
    qx::test::scriptDrives({"KEY|REMOVABLE|500|" + mebibytes + "|/media/key|"});
    InstallWidgetv2 page;
    page.show();
    QCOMPARE(installtest::sizeShown(page), "500.0T(QT_BACKUP_BCKP_G_MB) / " + text);
}

void InstallWidgetTest::refreshSelectsTheDefaultAgain()
{
    qx::test::scriptDrives({"Disk|FIXED|900|2000|/media/disk|", "KEY|REMOVABLE|100|4000|/media/key|"});
    InstallWidgetv2 page;
    page.show();
    // Made after the page is shown, so the selection of the first default is not counted.
    QSignalSpy selected(&page, &InstallWidgetv2::signal_dirSelected);
    QTest::mouseClick(installtest::driveButtons(page).at(0), Qt::LeftButton);
    QCOMPARE(page.selectedPath(), QString("/media/disk"));
    QCOMPARE(installtest::row(page), QStringList({"hardButtonv3 Disk checked", "usbButtonv3 KEY"}));
    // A refresh does not keep the user's choice: it builds the row again and checks the default,
    // here the USB drive, even though the chosen disk is still listed.
    QTest::mouseClick(child<QPushButton>(page, "refreshButton"), Qt::LeftButton);
    QCOMPARE(installtest::row(page), QStringList({"hardButtonv3 Disk", "usbButtonv3 KEY checked"}));
    QCOMPARE(page.selectedPath(), QString("/media/key"));
    // One from the click on the disk and one from the refresh, so a listener also hears of a
    // selection that the page made itself.
    QCOMPARE(selected.count(), 2);
}

void InstallWidgetTest::aDoubleClickCommits()
{
    // Real folders are needed, because canonicalPath() is empty for a path that does not exist,
    // and two empty paths would compare as equal.
    QTemporaryDir disk;
    QTemporaryDir key;
    qx::test::scriptDrives({"Disk|FIXED|900|2000|" + disk.path() + "|", "KEY|REMOVABLE|100|4000|" + key.path() + "|"});
    InstallWidgetv2 page;
    page.show();
    QSignalSpy committed(&page, &InstallWidgetv2::signal_dirCommited);
    // The default is the USB drive, so the first button is free to show that the double click
    // selects as well as commits.
    QPushButton* notChecked = installtest::driveButtons(page).at(0);
    QVERIFY(!notChecked->isChecked());
    // As the window system sends it: a click, then a double click in place
    // of the second press.
    QTest::mouseClick(notChecked, Qt::LeftButton);
    const QPoint centre = notChecked->rect().center();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, centre, notChecked->mapToGlobal(centre), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(notChecked, &doubleClick);
    QTest::mouseRelease(notChecked, Qt::LeftButton);
    // The click before the double click only selects. If it committed too, the count would be 2.
    QCOMPARE(committed.count(), 1);
    QVERIFY(notChecked->isChecked());
    // Compared in canonical form, as the temporary folder may be reached through a symbolic link
    // and the two spellings would then differ.
    QCOMPARE(QDir(InstallPathSingleton::getInstallPath()).canonicalPath(), QDir(disk.path()).canonicalPath());
    // The window's OK commits what is selected.
    QTest::mouseClick(installtest::driveButtons(page).at(1), Qt::LeftButton);
    // Commits the current selection and replaces the path stored by the double click.
    page.slot_installDriveSelected();
    QCOMPARE(committed.count(), 2);
    QCOMPARE(QDir(InstallPathSingleton::getInstallPath()).canonicalPath(), QDir(key.path()).canonicalPath());
}

void InstallWidgetTest::nothingToCommitWithoutAChoice()
{
    qx::test::scriptDrives({});
    InstallWidgetv2 page;
    page.show();
    QSignalSpy committed(&page, &InstallWidgetv2::signal_dirCommited);
    // With no drive there has been no selection, so the slot must return without the commit
    // signal.
    page.slot_installDriveSelected();
    QCOMPARE(committed.count(), 0);
    // The dash is the name shown before any drive was chosen. It differs from a list that becomes
    // empty later, where the last name stays.
    QCOMPARE(child<QLabel>(page, "labelName")->text(), QString("-"));
}

void InstallWidgetTest::texts()
{
    InstallWidgetv2 page;
    QSignalSpy changed(&page, &InstallWidgetv2::signal_languageChanged);
    // The page is neither shown nor given drives: its fixed captions come from this call alone and
    // do not depend on the drive list.
    page.slot_localize();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(child<QLabel>(page, "labelInstall")->text(), QString("T(QT_SYNC_INSTALL_QUESTION)"));
    QCOMPARE(child<QPushButton>(page, "refreshButton")->text(), QString("T(QT_SYNC_BUTTON_REFRESH)"));
    QCOMPARE(child<QLabel>(page, "labelHeaderSize")->text(), QString("T(QT_SIZE_AVAILABLE_VS_TOTAL)"));
}

QX_TEST_CLASS(InstallWidgetTest)
#include "InstallWidgetTest.moc"
