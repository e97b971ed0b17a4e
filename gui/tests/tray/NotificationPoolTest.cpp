// The notification pop-ups and the pool of their places beside the tray.
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "fakeengine/FakeEngine.h"
#include "view/tray/CustomSystray.h"
#include "view/tray/NotificationPoolManager.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QVBoxLayout>

using qx::test::ScopedScreens;
using qx::view::CustomSystray;
using qx::view::NotificationPoolManager;

namespace {

void flushPoolDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class NotificationPoolTest : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        qx::fake::reset();
        edition::makeTest();
    }

    void cleanup() { flushPoolDeletes(); }

    void grid_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QList<QRect>>("available");
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<int>("placement");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QPoint>("slot0");
        QTest::addColumn<QPoint>("slot1");
        QTest::addColumn<QPoint>("nextColumn"); // slot number `rows`
        const QList<QRect> mac{QRect(0, 0, 1440, 900)};
        // A 22-pixel bar at the top, the icon in it.
        QTest::newRow("top bar") << mac << QList<QRect>{QRect(0, 22, 1440, 878)} << QRect(1400, 0, 22, 22) << 0 << 9
                                 << 5 << QPoint(1190, 22) << QPoint(1190, 114) << QPoint(940, 22);
        // A panel at the bottom, the icon in it.
        QTest::newRow("bottom panel") << mac << QList<QRect>{QRect(0, 0, 1440, 860)} << QRect(1400, 870, 22, 22) << 1
                                      << 9 << 5 << QPoint(1190, 768) << QPoint(1190, 676) << QPoint(940, 768);
        // No panel in the height (a side dock): the icon's half decides.
        QTest::newRow("dock left, icon left") << mac << QList<QRect>{QRect(60, 0, 1380, 900)} << QRect(10, 400, 22, 22)
                                              << 2 << 9 << 5 << QPoint(60, 808) << QPoint(60, 716) << QPoint(310, 808);
        QTest::newRow("dock right, icon right")
            << mac << QList<QRect>{QRect(0, 0, 1380, 900)} << QRect(1400, 400, 22, 22) << 3 << 9 << 5
            << QPoint(1130, 808) << QPoint(1130, 716) << QPoint(880, 808);
        // A second screen at (1920, 0) holds the panel and the icon: its own
        // coordinates, then moved by its origin.
        QTest::newRow("second screen") << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1440, 900)}
                                       << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 22, 1440, 878)}
                                       << QRect(3320, 0, 22, 22) << 0 << 9 << 5 << QPoint(3110, 22)
                                       << QPoint(3110, 114) << QPoint(2860, 22);
        // A StatusNotifierItem host tells no place: placement 0, primary.
        QTest::newRow("no icon geometry") << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1440, 900)}
                                          << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 22, 1440, 878)}
                                          << QRect() << 0 << 11 << 7 << QPoint(1670, 0) << QPoint(1670, 92)
                                          << QPoint(1420, 0);
    }

    void grid()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QList<QRect>, available);
        QFETCH(QRect, icon);
        QFETCH(int, placement);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QPoint, slot0);
        QFETCH(QPoint, slot1);
        QFETCH(QPoint, nextColumn);
        ScopedScreens layout(screens);
        for (int i = 0; i < available.size(); ++i)
            layout.available(i, available.at(i));
        layout.tray(true, icon);
        QSystemTrayIcon icon_;
        NotificationPoolManager pool(&icon_, 5000);
        QCOMPARE(pool.slotRect().size(), QSize(250, 92));
        QCOMPARE(pool.placement(), placement);
        QCOMPARE(pool.rowCount(), rows);
        QCOMPARE(pool.columnCount(), columns);
        QCOMPARE(pool.matrix().at(0).position, slot0);
        QCOMPARE(pool.matrix().at(1).position, slot1);
        QCOMPARE(pool.matrix().at(rows).position, nextColumn);
        // The first row is filled across the columns first.
        pool.display("title", "one", qx::view::SYSTRAY_INFORMATION, 5000);
        pool.display("title", "two", qx::view::SYSTRAY_INFORMATION, 5000);
        QCOMPARE(pool.popup(0)->pos(), slot0);
        QCOMPARE(pool.popup(rows)->pos(), nextColumn);
    }

    // Every slot used: the next pop-up stands at the origin as number 0, and
    // the one that held slot 0 goes.
    void allSlotsUsed()
    {
        ScopedScreens layout({QRect(0, 0, 600, 300)});
        layout.available(0, QRect(0, 22, 600, 278)).tray(true, QRect(560, 0, 22, 22));
        QSystemTrayIcon icon;
        NotificationPoolManager pool(&icon, 5000);
        QCOMPARE(pool.matrix().size(), 6); // 3 rows x 2 columns
        for (int i = 0; i < 6; ++i)
            pool.display("title", QString::number(i), qx::view::SYSTRAY_INFORMATION, 5000);
        QPointer<CustomSystray> first = pool.popup(0);
        pool.display("title", "overflow", qx::view::SYSTRAY_INFORMATION, 5000);
        QCOMPARE(pool.popup(0)->pos(), QPoint(0, 0));
        QVERIFY(pool.popup(0) != first.data());
        QVERIFY(first.isNull() || !first->isVisible());
        flushPoolDeletes();
        QVERIFY(first.isNull());
        // The new pop-up's slot is not freed by the old one going.
        QVERIFY(pool.matrix().at(0).used);
    }

    // A short pop-up: shown, then closed duration + 2000 ms later, its slot
    // free again.
    void shortPopupClosesOnTime()
    {
        QSystemTrayIcon icon;
        NotificationPoolManager pool(&icon, 5000);
        pool.display("title", "short", qx::view::SYSTRAY_WARNING, 100);
        CustomSystray* popup = pool.popup(0);
        QVERIFY(popup->isVisible());
        QVERIFY(pool.matrix().at(0).used);
        QSignalSpy closed(popup, &CustomSystray::signal_closed);
        QTRY_VERIFY(popup->windowOpacity() > 0.99);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QCOMPARE(closed.at(0).at(0).toInt(), 0);
        QVERIFY(!popup->isVisible());
        QVERIFY(!pool.matrix().at(0).used);
    }

    // The close button frees the slot and is not a click.
    void closeButtonIsNoClick()
    {
        QSystemTrayIcon icon;
        NotificationPoolManager pool(&icon, 5000);
        pool.display("title", "text", qx::view::SYSTRAY_INFORMATION, 5000);
        CustomSystray* popup = pool.popup(0);
        QSignalSpy clicked(&pool, &NotificationPoolManager::signal_ballonClicked);
        QTest::mouseClick(popup->findChild<QPushButton*>("closeNotifButton"), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QVERIFY(!pool.matrix().at(0).used);
        QCOMPARE(clicked.count(), 0);
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://www.orbeli.example/buy" << true;
        QTest::newRow("http") << "http://www.orbeli.example/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("none") << "" << false;
    }

    // A press over a link: one click signal with the kind, the link opened
    // only when http or https, the pop-up closed; a second press is silent.
    void links()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        qx::test::clearOpenedUrls();
        CustomSystray popup("title", QString("<a href=\"%1\">here</a>").arg(link), qx::view::SYSTRAY_ONLINE, 3,
                            QPoint(0, 0), 5000);
        QSignalSpy clicked(&popup, &CustomSystray::signal_ballonClicked);
        QSignalSpy closed(&popup, &CustomSystray::signal_closed);
        popup.show();
        QLabel* msg = popup.findChild<QLabel*>("msg");
        if (!link.isEmpty())
            emit msg->linkHovered(link);
        QTest::mouseClick(msg, Qt::LeftButton);
        QTest::mouseClick(&popup, Qt::LeftButton, Qt::NoModifier, QPoint(20, 60));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<qx::view::SysTrayType>(), qx::view::SYSTRAY_ONLINE);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(qx::test::openedUrls().size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(qx::test::openedUrls().at(0), QUrl(link));
    }

    void pictureOfTheKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("picture");
        QTest::newRow("0") << 0 << "notif-check.png";
        QTest::newRow("1") << 1 << "notif-fail.png";
        QTest::newRow("2") << 2 << "notif-check.png";
        QTest::newRow("3") << 3 << "notif-check.png";
    }

    void pictureOfTheKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, picture);
        CustomSystray popup("title", "text", qx::view::SysTrayType(kind), 0, QPoint(0, 0), 5000);
        const QString sheet = popup.findChild<QFrame*>("statusImg")->styleSheet();
        QVERIFY2(sheet.contains("/notif/" + picture), qPrintable(sheet));
        QVERIFY(!QPixmap(":/res/images/notif/" + picture).isNull());
    }

    // A long message makes the pop-up taller than its slot, not wider; a
    // layout of the caller's goes in.
    void longMessageAndExtraLayout()
    {
        CustomSystray popup("title", QString("word ").repeated(80), qx::view::SYSTRAY_INFORMATION, 0, QPoint(0, 0),
                            5000);
        QCOMPARE(popup.width(), 250);
        QVERIFY(popup.height() > 92);
        auto* extra = new QVBoxLayout;
        auto* label = new QLabel("extra");
        extra->addWidget(label);
        popup.addCustomizableFields(extra);
        QCOMPARE(label->window(), &popup);
    }
};

QX_TEST_CLASS(NotificationPoolTest)
#include "NotificationPoolTest.moc"
