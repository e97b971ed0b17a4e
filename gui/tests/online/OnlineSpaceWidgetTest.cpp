// The online space bar over the fake engine: range, value, sentence and the
// "color" property by fill level, the unlimited totals, the bar coming back
// for a limited account, the style applied again only on a change of
// colour, and the shop link opened only when it is https.
#include "online/OnlineTestSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"

#include "view/online/OnlineSpaceWidget.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using qx::test::child;
using qx::view::OnlineSpaceWidget;

namespace {

// The constants are 64-bit so that products such as 5 * GiB, which is beyond 32 bits, are computed
// without overflow.
const qint64 MiB = 1048576;
const qint64 GiB = 1024 * MiB;

QString shown(const OnlineSpaceWidget& bar)
{
    const QProgressBar* progress = child<QProgressBar>(bar, "spaceProgressBar");
    return QString("%1/%2 %3 %4 | %5")
        .arg(progress->value())
        .arg(progress->maximum())
        .arg(progress->property("color").toString())
        .arg(progress->isHidden() ? "hidden" : "shown")
        .arg(child<QLabel>(bar, "sizeMessageLabel")->text());
}

// Counts the times the bar's style is applied again.
class StyleChanges : public QObject {
  public:
    // Counting starts when the filter is installed, so style events from building the widget are
    // not included.
    explicit StyleChanges(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // False lets the event go on to the bar; the filter only counts and must not change how
        // the bar behaves.
        return false;
    }
};

} // namespace

class OnlineSpaceWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { onlinetest::freshStart(); }
    void cleanup() { onlinetest::finish(); }

    void startsNormalWithItsTexts();
    void spaces_data();
    void spaces();
    void aLimitedAccountAfterAnUnlimitedOneShowsTheBar();
    void theStyleIsAppliedAgainOnlyWhenTheColourChanges();
    void setMessageShowsTheTextUntilTheNextUpdate();
    void theShopOpensOnlyOverHttps_data();
    void theShopOpensOnlyOverHttps();
};

void OnlineSpaceWidgetTest::startsNormalWithItsTexts()
{
    OnlineSpaceWidget bar;
    // Before any update the bar stands at 1/100 with an empty sentence. The unlimited rows below
    // find these same figures again.
    QCOMPARE(shown(bar), QString("1/100 normal shown | "));
    QCOMPARE(child<QLabel>(bar, "availableSpaceLabel")->text(), QString("T(QT_SYNC_IHM_USED_SPACE)"));
    QPushButton* buy = child<QPushButton>(bar, "buyMoreButton");
    QCOMPARE(buy->text(), QString("T(QT_BCKP_ONLINE_BUY_MORE_SPACE)"));
    QCOMPARE(buy->toolTip(), QString("<html>T(QT_BACKUP_BCKP_LH_BUY_ONLINE)</html>"));
    QVERIFY(!buy->icon().isNull());
    QCOMPARE(buy->iconSize(), QSize(24, 24));
}

void OnlineSpaceWidgetTest::spaces_data()
{
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("expected");
    const QString B = "T(QT_BACKUP_BCKP_G_B)", KB = "T(QT_BACKUP_BCKP_G_KB)", MB = "T(QT_BACKUP_BCKP_G_MB)",
                  GB = "T(QT_BACKUP_BCKP_G_GB)";
    // Nothing used of nothing is not a full account: the bar is empty and normal.
    QTest::newRow("nothing known") << qint64(0) << qint64(0)
                                   << "0/100 normal shown | used 0 " + B + " of 0 " + B;
    // The bar counts whole MiB, and this total has none, so it falls back to 0/100 although about
    // a fifth is used. The sentence still gives exact figures: 100000 / 1024 is 97.7.
    QTest::newRow("below one MiB") << qint64(100000) << qint64(512000)
                                   << "0/100 normal shown | used 97.7 " + KB + " of 500.0 " + KB;
    // One byte short of 800 MiB is cut down to 799 on the bar but rounded to 800.0 in the
    // sentence. The colour follows the real share, so it is still normal.
    QTest::newRow("just below 0.8") << 800 * MiB - 1 << 1000 * MiB
                                    << "799/1000 normal shown | used 800.0 " + MB + " of 1000.0 " + MB;
    // Both limits belong to the higher level: a share of exactly 0.8 is yellow, and exactly 0.95
    // is red.
    QTest::newRow("exactly 0.8") << 800 * MiB << 1000 * MiB
                                 << "800/1000 yellow shown | used 800.0 " + MB + " of 1000.0 " + MB;
    QTest::newRow("exactly 0.95") << 950 * MiB << 1000 * MiB
                                  << "950/1000 red shown | used 950.0 " + MB + " of 1000.0 " + MB;
    QTest::newRow("half of 3 GiB") << 3 * GiB / 2 << 3 * GiB
                                   << "1536/3072 normal shown | used 1.5 " + GB + " of 3.0 " + GB;
    // More used than allowed is shown as a full red bar, 1/1, while the sentence keeps the true
    // 5.0 of 4.0.
    QTest::newRow("5 GiB over 4 GiB")
        << 5 * GiB << 4 * GiB << "1/1 red shown | used 5.0 " + GB + " of 4.0 " + GB;
    // Any use with a total of zero also counts as full, unlike the first row. Plain bytes are
    // written without a decimal.
    QTest::newRow("used of no total")
        << qint64(5) << qint64(0) << "1/1 red shown | used 5 " + B + " of 0 " + B;
    // A total of -1 and the kUnlimitedLarge value both mean no limit. The bar is hidden and keeps
    // its starting 1/100.
    QTest::newRow("unlimited -1") << 2 * GiB << qint64(-1)
                                  << "1/100 normal hidden | used 2.0 " + GB + ", unlimited";
    QTest::newRow("unlimited sentinel") << 2 * GiB << OnlineSpaceWidget::kUnlimitedLarge
                                        << "1/100 normal hidden | used 2.0 " + GB + ", unlimited";
}

void OnlineSpaceWidgetTest::spaces()
{
    QFETCH(qint64, used);
    QFETCH(qint64, total);
    QFETCH(QString, expected);
    // A new widget for each row, so no colour or hidden state carries over from the row before.
    OnlineSpaceWidget bar;
    bar.updateSpaceBar(used, total);
    QCOMPARE(shown(bar), expected);
}

void OnlineSpaceWidgetTest::aLimitedAccountAfterAnUnlimitedOneShowsTheBar()
{
    OnlineSpaceWidget bar;
    bar.updateSpaceBar(950 * MiB, 1000 * MiB);
    bar.updateSpaceBar(10 * MiB, -1);
    // The unlimited sentence leaves the bar's figures alone.
    QCOMPARE(shown(bar), QString("950/1000 red hidden | used 10.0 T(QT_BACKUP_BCKP_G_MB), unlimited"));
    // Bar, range and colour must all recover here: it was hidden at 950/1000 red, and 10 of 100
    // MiB makes it 10/100 normal and visible.
    bar.updateSpaceBar(10 * MiB, 100 * MiB);
    QCOMPARE(
        shown(bar),
        QString("10/100 normal shown | used 10.0 T(QT_BACKUP_BCKP_G_MB) of 100.0 T(QT_BACKUP_BCKP_G_MB)"));
}

void OnlineSpaceWidgetTest::theStyleIsAppliedAgainOnlyWhenTheColourChanges()
{
    OnlineSpaceWidget bar;
    StyleChanges changes(child<QProgressBar>(bar, "spaceProgressBar"));
    bar.updateSpaceBar(1 * MiB, 100 * MiB);
    bar.updateSpaceBar(2 * MiB, 100 * MiB);
    // 1% and 2% are both normal, the colour the bar starts with, so not even the first update
    // applies the style.
    QCOMPARE(changes.count, 0);
    // 85% passes 0.8 and turns the bar yellow, one change. 86% stays yellow, and 99% turns it red,
    // the second change.
    bar.updateSpaceBar(85 * MiB, 100 * MiB);
    QCOMPARE(changes.count, 1);
    bar.updateSpaceBar(86 * MiB, 100 * MiB);
    bar.updateSpaceBar(99 * MiB, 100 * MiB);
    QCOMPARE(changes.count, 2);
}

void OnlineSpaceWidgetTest::setMessageShowsTheTextUntilTheNextUpdate()
{
    OnlineSpaceWidget bar;
    // The text is shown as given: a translated key would read T(QT_NOT_TRANSLATED).
    bar.set_message("QT_NOT_TRANSLATED");
    QCOMPARE(child<QLabel>(bar, "sizeMessageLabel")->text(), QString("QT_NOT_TRANSLATED"));
    bar.updateSpaceBar(0, 0);
    QCOMPARE(child<QLabel>(bar, "sizeMessageLabel")->text(),
             QString("used 0 T(QT_BACKUP_BCKP_G_B) of 0 T(QT_BACKUP_BCKP_G_B)"));
}

void OnlineSpaceWidgetTest::theShopOpensOnlyOverHttps_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://shop.orbeli.example/buy?autologin=abc" << true;
    // Same host and query as the first row, so only the scheme can make the difference.
    QTest::newRow("http") << "http://shop.orbeli.example/buy?autologin=abc" << false;
    QTest::newRow("a script") << "javascript:alert(1)" << false;
    QTest::newRow("a file") << "file:///etc/passwd" << false;
    QTest::newRow("empty") << "" << false;
}

void OnlineSpaceWidgetTest::theShopOpensOnlyOverHttps()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    // The engine's answer must be in place before the click, which asks for the link at that
    // moment and not when the widget is built.
    qx::fake::setAnswer("qxBackup_OnlineGetPurchaseLink", qx::fake::Answer(link.toStdWString()));
    qx::test::clearOpenedUrls();
    OnlineSpaceWidget bar;
    QTest::mouseClick(child<QPushButton>(bar, "buyMoreButton"), Qt::LeftButton);
    // A fresh automatic login is asked for.
    QCOMPARE(onlinetest::callsOf({"qxBackup_OnlineGetPurchaseLink"}),
             QStringList{"qxBackup_OnlineGetPurchaseLink(true)"});
    // An accepted link is opened once and unchanged, its query included. For a refused one the
    // engine is still asked, but nothing is opened.
    QCOMPARE(qx::test::openedUrls(), opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>());
}

QX_TEST_CLASS(OnlineSpaceWidgetTest)
#include "OnlineSpaceWidgetTest.moc"
