// The text tools (e-mail check, link search, link decoration) and the
// readers of the proxy file.
#include "support/QxTest.h"

#include "core/PrivateTempFolder.h"
#include "core/Tools.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

namespace tools = qx::core::tools;

// Each tool is checked by a table. Only the proxy rows touch the disk, and cleanup() removes their
// files after every row of every test.
class ToolsTest : public QObject {
    Q_OBJECT

  private slots:
    void emails_data();
    void emails();
    void linkLists_data();
    void linkLists();
    void decoration_data();
    void decoration();
    void proxyFile_data();
    void proxyFile();
    void cleanup();

  private:
    QString proxyFilePath() const { return qx::core::PrivateTempFolder::path() + "/trevantproxy.txt"; }
};

void ToolsTest::emails_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "john.doe@example.com" << true;
    // Capitals are accepted because the address is lowered before it is checked, not because the
    // check itself ignores letter case.
    QTest::newRow("capitals are lowered") << "John.Doe@Example.COM" << true;
    QTest::newRow("sub-domains, dashes, underscores") << "a_b-c.d@mail.ex-ample.co.uk" << true;
    // This row and the next three mark both limits of the final part: two to six letters pass, one
    // and seven do not.
    QTest::newRow("final part of two") << "a@b.io" << true;
    QTest::newRow("final part of six") << "a@b.museum" << true;
    QTest::newRow("final part of one") << "a@b.c" << false;
    QTest::newRow("final part of seven") << "a@b.abcdefg" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("starts with a dot") << ".a@b.com" << false;
    QTest::newRow("no @") << "ab.com" << false;
    QTest::newRow("label ends with a dash") << "a@b-.com" << false;
    // The limit for a label lies between this row and the next: 62 characters pass, 63 do not.
    QTest::newRow("label of 62") << "a@" + QString(62, 'x') + ".com" << true;
    QTest::newRow("label of 63") << "a@" + QString(63, 'x') + ".com" << false;
    QTest::newRow("blank inside") << "a b@c.com" << false;
    // This row is about time as much as the result: a pattern with nested repetitions could try an
    // enormous number of ways to split 5000 letters before giving up.
    QTest::newRow("a long failing address") << QString(5000, 'a') + "!" << false;
}

void ToolsTest::emails()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(tools::validateEmail(address), valid);
}

void ToolsTest::linkLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("ends before )") << "see (http://a.example/x) now" << "http://" << QStringList{"http://a.example/x"};
    // A semicolon ends an address even with no blank after it, and the search goes on right behind
    // it.
    QTest::newRow("ends before ;") << "http://a.example;http://b.example" << "http://"
                                   << QStringList{"http://a.example", "http://b.example"};
    QTest::newRow("runs to the end") << "go to http://a.example/end" << "http://"
                                     << QStringList{"http://a.example/end"};
    // Repeats are kept, in the order of the text. A caller that replaces each listed address
    // throughout a text would therefore handle the same one twice.
    QTest::newRow("same address twice") << "http://a.example and http://a.example" << "http://"
                                        << QStringList{"http://a.example", "http://a.example"};
    QTest::newRow("ends at CR LF and comma") << "http://a.example\r\nhttp://b.example, x" << "http://"
                                             << QStringList{"http://a.example", "http://b.example"};
    // The prefix is matched with its letter case, so an address written in capitals is not found.
    QTest::newRow("letter case counts") << "HTTP://a.example" << "http://" << QStringList{};
    QTest::newRow("none") << "nothing here" << "https://" << QStringList{};
}

void ToolsTest::linkLists()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(QStringList, links);
    QCOMPARE(tools::findLinkListWith(text, prefix), links);
}

void ToolsTest::decoration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("html");
    const QString a = "<a href='%1' style='color:%2'>%1</a>";
    // The address is escaped differently in the attribute and in the visible text, so rows with
    // special characters need a separate third place.
    const QString b = "<a href='%1' style='color:%2'>%3</a>"; // address and text differ
    QTest::newRow("a plain address") << "see http://a.example/x now" << "#123456"
                                     << "see " + a.arg("http://a.example/x", "#123456") + " now";
    QTest::newRow("https") << "https://s.example" << "red" << a.arg("https://s.example", "red");
    // Only the pair CR LF becomes a line break tag; a line feed on its own stays in the text.
    QTest::newRow("CR LF") << "one\r\ntwo\nthree" << "red" << "one<br/>two\nthree";
    QTest::newRow("less-than and ampersand") << "a<b & c" << "red" << "a&lt;b &amp; c";
    // Replacing the address throughout the text once per occurrence would also hit the links
    // already inserted and nest one inside another. Each occurrence must be wrapped exactly once.
    QTest::newRow("repeated address wrapped once each")
        << "http://a.example http://a.example" << "red"
        << a.arg("http://a.example", "red") + " " + a.arg("http://a.example", "red");
    // The first address is the beginning of the second. Replacing the short one everywhere would
    // split the longer one, leaving "/more" outside its link.
    QTest::newRow("an address that holds another")
        << "http://a.example http://a.example/more" << "red"
        << a.arg("http://a.example", "red") + " " + a.arg("http://a.example/more", "red");
    QTest::newRow("https address after its http twin")
        << "http://a.example;https://a.example" << "red"
        << a.arg("http://a.example", "red") + ";" + a.arg("https://a.example", "red");
    // The quote is written as %27 in the attribute and as &#39; in the visible text. The attribute
    // is enclosed in single quotes, so a raw one would end it and let the rest of the address
    // become a new attribute.
    QTest::newRow("a quote cannot leave the attribute")
        << "http://a.example/'onmouseover='x" << "red"
        << b.arg("http://a.example/%27onmouseover=%27x", "red", "http://a.example/&#39;onmouseover=&#39;x");
    // All three texts must go into a single arg() call. With chained calls, the "%3" of "%3Cb" in
    // the encoded address would be taken for the third place and replaced by the visible text.
    QTest::newRow("markup inside an address") << "http://a.example/<b>" << "red"
                                              << b.arg("http://a.example/%3Cb%3E", "red", "http://a.example/&lt;b&gt;");
    // The ampersand stays as it is in the attribute, where it separates the query items, and
    // becomes &amp; only in the visible text.
    QTest::newRow("query items keep their &") << "http://a.example/?a=1&b=2" << "red"
                                              << b.arg("http://a.example/?a=1&b=2", "red", "http://a.example/?a=1&amp;b=2");
    // The colour lands inside an attribute in single quotes too, so it is escaped in the same way
    // as text.
    QTest::newRow("nor can the colour") << "http://a.example" << "red' onclick='x"
                                        << a.arg("http://a.example", "red&#39; onclick=&#39;x");
}

void ToolsTest::decoration()
{
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QFETCH(QString, html);
    QCOMPARE(tools::hyperLinkDecoration(text, colour), html);
}

void ToolsTest::cleanup()
{
    // Runs after every row, so a file or link left by one row cannot be read by the next; the row
    // "missing" depends on it. Removing a link leaves its target in place, hence the second call.
    QFile::remove(proxyFilePath());
    QFile::remove(proxyFilePath() + ".real");
}

void ToolsTest::proxyFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("shape");     // "file", "link", "otherUser", "groupWritable", "worldWritable"
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // The rows with refused files reuse this valid content, so their empty host and port 0 can
    // only come from the kind of file, its owner or its permissions.
    const QByteArray good = "<curlconfig><proxy><ip>10.0.0.1</ip><port>3128</port></proxy></curlconfig>";
    QTest::newRow("good") << good << "file" << "10.0.0.1" << 3128;
    // The byte E9 is the letter é in Latin-1 and does not form valid UTF-8 here. The document
    // declares no encoding, and the host must still come out as é. The absent port gives 0.
    QTest::newRow("Latin-1 host") << QByteArray("<curlconfig><proxy><ip>h\xe9</ip></proxy></curlconfig>") << "file"
                                  << QString::fromUtf8("h\xc3\xa9") << 0;
    QTest::newRow("missing") << QByteArray() << "file" << "" << 0;
    QTest::newRow("not XML") << QByteArray("proxy=10.0.0.1:3128") << "file" << "" << 0;
    QTest::newRow("without curlconfig") << QByteArray("<config><proxy><ip>h</ip><port>1</port></proxy></config>")
                                        << "file" << "" << 0;
    // A port with trailing characters is refused as a whole, giving 0 and not 80. The host is read
    // independently and is still returned.
    QTest::newRow("bad port") << QByteArray("<curlconfig><proxy><ip>h</ip><port>80a</port></proxy></curlconfig>")
                              << "file" << "h" << 0;
    // Ports end at 65535. Cut to 16 bits, 70000 would turn into 4464, a valid but wrong port, so
    // it has to give 0.
    QTest::newRow("port out of range")
        << QByteArray("<curlconfig><proxy><ip>h</ip><port>70000</port></proxy></curlconfig>") << "file" << "h" << 0;
    // Other elements before the proxy are skipped, but only the first proxy counts: its missing
    // host stays empty and is not filled in with h2 from the second.
    QTest::newRow("first proxy only")
        << QByteArray("<curlconfig><ssl/><proxy><port>1</port></proxy><proxy><ip>h2</ip></proxy></curlconfig>")
        << "file" << "" << 1;
    QTest::newRow("a link") << good << "link" << "" << 0;
    QTest::newRow("another user's") << good << "otherUser" << "" << 0;
    QTest::newRow("writable by the group") << good << "groupWritable" << "" << 0;
    QTest::newRow("writable by others") << good << "worldWritable" << "" << 0;
}

void ToolsTest::proxyFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, shape);
    QFETCH(QString, host);
    QFETCH(int, port);
    // With an empty folder path the file name would become "/trevantproxy.txt", and the test would
    // write to the root of the file system.
    QVERIFY(!qx::core::PrivateTempFolder::path().isEmpty());
    if (!content.isEmpty()) {
        // For a link the content goes to a side file, and the name the readers open becomes the
        // link. The target itself is a proper file, so only the link can be the reason for
        // refusing it.
        const QString written = shape == "link" ? proxyFilePath() + ".real" : proxyFilePath();
        QFile file(written);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The permissions are set explicitly, so the result does not depend on the umask; each
        // shape below then changes just one thing.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        if (shape == "link")
            QVERIFY(QFile::link(written, proxyFilePath()));
        if (shape == "otherUser") {
            // Without root the row is skipped, not passed, so an ordinary run does not check the
            // refusal of another user's file.
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            QCOMPARE(::chown(QFile::encodeName(written).constData(), 65534, 65534), 0);
        }
        // The write bit is added to the permissions already set, so the file differs from the
        // accepted one in that bit only.
        if (shape == "groupWritable")
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::WriteGroup));
        if (shape == "worldWritable")
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::WriteOther));
    }
    // Both readers are called for every row, because a refused file must give neither a host nor a
    // port.
    QCOMPARE(tools::getProxyIP(), host);
    QCOMPARE(tools::getProxyPort(), port);
}

QX_TEST_CLASS(ToolsTest)
#include "ToolsTest.moc"
