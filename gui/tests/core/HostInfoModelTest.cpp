// The host information of "engine_started": what each form of the event
// sets, and what an earlier start leaves behind.
#include "support/QxTest.h"

#include "model/HostInfoModel.h"

#include <QDomDocument>
#include <QTest>

using qx::model::HostInfoModel;

namespace {

// Checks which fields HostInfoModel takes from an event and which keep their earlier values. The
// table test first loads "old" values into a fresh model, then the row's event over them, and
// compares the four fields joined by describe(). Each expected string therefore shows field by
// field what was replaced, emptied or left alone.
const char kFull[] = "<event type=\"engine_started\"><start>"
                     "<roots><dao type=\"FILE\"><local>LHOSTPFS</local><host>HPFS</host><device>SPFS</device></dao>"
                     "</roots><host><property>host-1</property></host></start></event>";

// Loads the event text (empty: a null element).
void load(HostInfoModel& model, const QString& text)
{
    QDomDocument document;
    // With no content set, documentElement() gives the null element that the last table row needs.
    if (!text.isEmpty())
        QVERIFY(document.setContent(text));
    model.loadInfo(document.documentElement());
}

// "host|local|hostDao|device".
QString describe(const HostInfoModel& model)
{
    return QStringList({model.getCurrentHostId(), model.getLocalHostDao(), model.getHostHostDao(),
                        model.getDeviceDao()})
        .join('|');
}

} // namespace

class HostInfoModelTest : public QObject {
    Q_OBJECT

  private slots:
    void loadsOverAnEarlierStart_data();
    void loadsOverAnEarlierStart();
    void isHostComparesExactly();
};

void HostInfoModelTest::loadsOverAnEarlierStart_data()
{
    // Each event is loaded over a model that holds the full event's values
    // under other names ("old"), so that what is left alone shows.
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("expected");
    QTest::newRow("everything") << QString(kFull) << "host-1|LHOSTPFS|HPFS|SPFS";
    // Only the three dao fields depend on the type; the host id is still taken.
    QTest::newRow("a dao of another type")
        << "<event><start><roots><dao type=\"ONLINE\"><local>L</local></dao></roots>"
           "<host><property>host-2</property></host></start></event>"
        << "host-2|oldL|oldH|oldD";
    // The FILE dao in second place is not looked for. There is no host element either, so the id
    // stays too.
    QTest::newRow("the first dao counts")
        << "<event><start><roots><dao type=\"ONLINE\"/><dao type=\"FILE\"><local>L</local></dao></roots>"
           "</start></event>"
        << "old|oldL|oldH|oldD";
    QTest::newRow("no roots: nothing, not even the host")
        << "<event><start><host><property>host-3</property></host></start></event>" << "old|oldL|oldH|oldD";
    QTest::newRow("no start") << "<event><roots/></event>" << "old|oldL|oldH|oldD";
    // A host element without a property empties the id, whereas a missing host element leaves it
    // alone.
    QTest::newRow("host without property") << "<event><start><roots/><host/></start></event>"
                                           << "|oldL|oldH|oldD";
    // Once the first dao is a FILE one, all three of its fields are overwritten, so the absent
    // local and device become empty.
    QTest::newRow("missing children are empty")
        << "<event><start><roots><dao type=\"FILE\"><host>H</host></dao></roots></start></event>"
        << "old||H|";
    QTest::newRow("type in other case") << "<event><start><roots><dao type=\"file\"><local>L</local></dao></roots>"
                                           "</start></event>"
                                        << "old|oldL|oldH|oldD";
    QTest::newRow("null element") << "" << "old|oldL|oldH|oldD";
}

void HostInfoModelTest::loadsOverAnEarlierStart()
{
    QFETCH(QString, event);
    QFETCH(QString, expected);
    HostInfoModel model;
    // A new model holds four empty strings, which leaves just the three bars.
    QCOMPARE(describe(model), QString("|||"));
    load(model, "<event><start><roots><dao type=\"FILE\"><local>oldL</local><host>oldH</host>"
                "<device>oldD</device></dao></roots><host><property>old</property></host></start></event>");
    QCOMPARE(describe(model), QString("old|oldL|oldH|oldD"));
    load(model, event);
    QCOMPARE(describe(model), expected);
}

void HostInfoModelTest::isHostComparesExactly()
{
    HostInfoModel model;
    load(model, kFull);
    QVERIFY(model.isHost("host-1"));
    QVERIFY(!model.isHost("HOST-1"));
    // An empty id does not match a host that is set.
    QVERIFY(!model.isHost(""));
}

QX_TEST_CLASS(HostInfoModelTest)
#include "HostInfoModelTest.moc"
