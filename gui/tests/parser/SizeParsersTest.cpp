// The readers of the engine's measures: the size estimate event, the
// device capacity answer and the online account's space.
#include "support/QxTest.h"

#include "model/BackupOptionsModel.h"
#include "parser/DeviceCapacityParser.h"
#include "parser/SizeEstimatorParser.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>

using qx::core::lastRequestType_t;
using qx::model::BackupOptionsModel;
using qx::parser::DeviceCapacityParser;
using qx::parser::SizeEstimatorParser;

// Used space first, total second. The alias is also needed for QCOMPARE: the comma between
// template arguments would split the macro's arguments.
typedef QPair<qint64, qint64> Space;

namespace {

// The document is the caller's, since the element returned is part of its tree.
QDomElement element(QDomDocument& document, const QString& text)
{
    document.setContent(text);
    return document.documentElement();
}

} // namespace

// Both readers get an event together with the kind of the request it answers, and act only if that
// kind is their own. The tests first put in marker values that no row's event contains, so "left
// alone" can be told from "read as zero".
class SizeParsersTest : public QObject {
    Q_OBJECT

  private slots:
    void sizeEstimate_data();
    void sizeEstimate();
    void accountSpace_data();
    void accountSpace();
};

void SizeParsersTest::sizeEstimate_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<quint64>("stored");
    QTest::newRow("one mebibyte") << "<event type=\"size_estimate\"><size>1048576</size><count>2</count></event>"
                                  << int(qx::core::REQ_SIZE_ESTIMATE) << 1 << quint64(1048576);
    // The highest value of an unsigned 64-bit number; reading it as signed would lose it.
    QTest::newRow("the largest size")
        << "<event><size>18446744073709551615</size></event>" << int(qx::core::REQ_SIZE_ESTIMATE) << 1
        << quint64(18446744073709551615ULL);
    // A missing size is still a result: 0 replaces the old value and is announced.
    QTest::newRow("no size") << "<event><count>2</count></event>" << int(qx::core::REQ_SIZE_ESTIMATE) << 1
                             << quint64(0);
    // No leading digits are taken: "12kB" gives 0, not 12.
    QTest::newRow("not a number") << "<event><size>12kB</size></event>" << int(qx::core::REQ_SIZE_ESTIMATE) << 1
                                  << quint64(0);
    // The size is valid but the kind is not that of an estimate, so the 9 set beforehand stays and
    // no signal is sent.
    QTest::newRow("another kind") << "<event><size>1048576</size></event>" << int(qx::core::REQ_SIZE_END) << 0
                                  << quint64(9);
}

void SizeParsersTest::sizeEstimate()
{
    QFETCH(QString, event);
    QFETCH(int, kind);
    QFETCH(int, emitted);
    QFETCH(quint64, stored);
    const QSharedPointer<BackupOptionsModel> options(new BackupOptionsModel);
    // Set before the spy is attached, so that this call cannot add to the count.
    options->updateSizeEstimated(9);
    QSignalSpy updated(options.data(), &BackupOptionsModel::signal_sizeEstimatedUpdated);
    QDomDocument document;
    // The kind travels through the table as an int, a type QTest columns know without
    // registration, and is cast back here.
    SizeEstimatorParser::parse(options, element(document, event), lastRequestType_t(kind));
    QCOMPARE(updated.count(), emitted);
    QCOMPARE(options->getDeviceSizeEstimated(), stored);
    // Without a model nothing happens.
    SizeEstimatorParser::parse(QSharedPointer<BackupOptionsModel>(), element(document, event), lastRequestType_t(kind));
}

void SizeParsersTest::accountSpace_data()
{
    QTest::addColumn<QString>("event"); // empty: a null element
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("total");
    const int space = qx::core::REQ_ONLINE_SPACE;
    // The total is 5 times 2 to the power of 30, beyond 32 bits, so a narrower type on the way
    // would show.
    QTest::newRow("both") << "<event type=\"online_space\"><usedonlinespace>1024</usedonlinespace>"
                             "<totalonlinespace>5368709120</totalonlinespace></event>"
                          << space << qint64(1024) << qint64(5368709120LL);
    // A missing total is written as 0 and does not keep the earlier -8.
    QTest::newRow("no total") << "<event><usedonlinespace>1024</usedonlinespace></event>" << space << qint64(1024)
                              << qint64(0);
    // "1.5" reads as 0 because a whole number is expected; it is not rounded.
    QTest::newRow("not numbers") << "<event><usedonlinespace>x</usedonlinespace><totalonlinespace>1.5"
                                    "</totalonlinespace></event>"
                                 << space << qint64(0) << qint64(0);
    // For another kind of request neither value is touched, although the event holds a used space.
    QTest::newRow("another kind") << "<event><usedonlinespace>1</usedonlinespace></event>"
                                  << int(qx::core::REQ_ONLINE_BACKUP_ITEM) << qint64(-7) << qint64(-8);
    QTest::newRow("a null element") << "" << space << qint64(-7) << qint64(-8);
}

void SizeParsersTest::accountSpace()
{
    QFETCH(QString, event);
    QFETCH(int, kind);
    QFETCH(qint64, used);
    QFETCH(qint64, total);
    QDomDocument document;
    // Two different markers, so that values left alone are recognised and a mix-up of used and
    // total would show.
    Space pair(-7, -8);
    // An empty text in the table stands for a null element, which leaves the pair as it is.
    DeviceCapacityParser::parseAccountSpace(event.isEmpty() ? QDomElement() : element(document, event), pair,
                                            lastRequestType_t(kind));
    QCOMPARE(pair, Space(used, total));
}

QX_TEST_CLASS(SizeParsersTest)
#include "SizeParsersTest.moc"
