// The program names the time zone file in TZ so that local-time conversions
// stop looking at it again; a TZ the user set stays as it is, and the local
// time is the same either way.
#include "support/QxTest.h"

#include "core/ApplicationSetup.h"

#include <QDateTime>
#include <QTest>

#include <cstdlib>
#include <ctime>

class TimeZoneFileTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { saved_ = qgetenv("TZ"), wasSet_ = qEnvironmentVariableIsSet("TZ"); }
    void cleanup()
    {
        if (wasSet_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }

    void unsetNamesTheSystemFileAndKeepsTheLocalTime()
    {
        qunsetenv("TZ");
        tzset();
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(1780000000);
        const int before = instant.toLocalTime().offsetFromUtc();
        qx::core::nameTimeZoneFile();
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        QCOMPARE(instant.toLocalTime().offsetFromUtc(), before);
    }

    void aZoneTheUserSetIsKept_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("named") << QByteArray("Europe/Paris");
        QTest::newRow("rule") << QByteArray("EST5EDT");
        QTest::newRow("empty: universal time") << QByteArray("");
    }
    void aZoneTheUserSetIsKept()
    {
        QFETCH(QByteArray, zone);
        qputenv("TZ", zone);
        qx::core::nameTimeZoneFile();
        QVERIFY(qEnvironmentVariableIsSet("TZ"));
        QCOMPARE(qgetenv("TZ"), zone);
    }

  private:
    QByteArray saved_;
    bool wasSet_ = false;
};

QX_TEST_CLASS(TimeZoneFileTest)
#include "TimeZoneFileTest.moc"
