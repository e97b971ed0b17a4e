// The engine's proxy answer read into proxy values: one per "proxy"
// element with a host, in order, each used and not automatic.
#include "support/QxTest.h"

#include "parser/ProxyParser.h"

#include <QTest>

using qx::core::Proxy;
using qx::parser::ProxyParser;

namespace {

// "host|port|user|password" per proxy, "used"/"auto" flags first.
QStringList describe(const QList<Proxy>& proxies)
{
    // The text is filled in three steps because the port is a number and the arg overload for
    // several values takes strings. Each step fills the lowest placeholders left, so the port has
    // to come between host and user.
    QStringList out;
    for (const Proxy& p : proxies)
        out << QStringLiteral("%1%2|%3|%4|%5|%6")
                   .arg(p.useProxy ? "used" : "unused", p.automatic ? ",auto" : "", p.host)
                   .arg(p.port)
                   .arg(p.user, p.password);
    return out;
}

} // namespace

// A single table-driven test: QTest runs answers() once for each row of answers_data(). Each row
// pairs a raw answer with the described proxies, an empty list where nothing usable was sent.
class ProxyParserTest : public QObject {
    Q_OBJECT

  private slots:
    void answers_data()
    {
        // The names and types here have to match the QFETCH calls in answers(), and each row
        // streams its values in this order.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("the engine's element") << "<proxy><host>proxy.example</host><port>3128</port>"
                                                 "<user>ann</user><password>s3cret</password></proxy>"
                                              << QStringList{"used|proxy.example|3128|ann|s3cret"};
        // An element with an empty host is how this answer says that there is no proxy, so it must
        // not yield an entry.
        QTest::newRow("no proxy on the system")
            << "<proxy><host></host><port>0</port><user/><password/></proxy>" << QStringList{};
        QTest::newRow("no host, whatever else")
            << "<proxy><port>3128</port><user>ann</user><password>s3cret</password></proxy>" << QStringList{};
        // Skipping is decided for each element: the proxy with port 1 has no host and goes, its
        // neighbour b stays.
        QTest::newRow("the hostless skipped among others")
            << "<proxies><proxy><host/><port>1</port></proxy><proxy><host>b</host><port>2</port></proxy></"
               "proxies>"
            << QStringList{"used|b|2||"};
        // Children are found by name and not by position, and the blanks around 8080 do not spoil
        // the number.
        QTest::newRow("declared, children in another order")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
               "<proxy>\n  <password>pw</password>\n  <user>u</user>\n  <port> 8080 </port>\n"
               "  <host>10.0.0.1</host>\n</proxy>\n"
            << QStringList{"used|10.0.0.1|8080|u|pw"};
        QTest::newRow("missing children keep their defaults") << "<proxy><host>h</host></proxy>"
                                                              << QStringList{"used|h|0||"};
        // "80a" gives 0 and not 80: the whole text has to be a number. The proxy is still listed,
        // because the host alone decides that.
        QTest::newRow("a port that is no number") << "<proxy><host>h</host><port>80a</port></proxy>"
                                                  << QStringList{"used|h|0||"};
        // fromUtf8 is needed on both sides because the literals hold characters outside ASCII. The
        // entities must arrive decoded, &amp; as a plain ampersand.
        QTest::newRow("escaped and wide text")
            << QString::fromUtf8("<proxy><host>h</host><port>1</port><user>dom\\jörg</user>"
                                 "<password>a&amp;b&lt;c&gt;\"é日</password></proxy>")
            << QStringList{QString::fromUtf8("used|h|1|dom\\jörg|a&b<c>\"é日")};
        // Only the element's own text counts: the host is "h", without the x of the nested b.
        QTest::newRow("unknown children and nested elements are skipped")
            << "<proxy><kind>http</kind><host>h<b>x</b></host><port>2</port></proxy>"
            << QStringList{"used|h|2||"};
        QTest::newRow("several, in order") << "<proxies><proxy><host>a</host><port>1</port></proxy>"
                                              "<proxy><host>b</host><port>2</port></proxy></proxies>"
                                           << QStringList{"used|a|1||", "used|b|2||"};
        // A well-formed answer without a proxy element gives an empty list, just like the text
        // that is not XML further down.
        QTest::newRow("the error document") << "<?xml version=\"1.0\" ?><error><code>1</code><criticity>ERROR"
                                               "</criticity><message>[qxAPP_GetProxySetting] error</message></error>"
                                            << QStringList{};
        QTest::newRow("no proxy element") << "<proxies />" << QStringList{};
        QTest::newRow("not XML") << "host=proxy.example port=3128" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        // Whole lists are compared, so a proxy too many or in the wrong place fails as well as a
        // wrong value.
        QCOMPARE(describe(ProxyParser::parse(answer)), expected);
    }
};

QX_TEST_CLASS(ProxyParserTest)
#include "ProxyParserTest.moc"
