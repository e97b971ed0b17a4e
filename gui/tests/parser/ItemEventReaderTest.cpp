// The poller's quick reading of item-only events documents: what it takes,
// what it leaves to the DOM, and that what it takes reads as the DOM reads
// it (field names, texts, order), on a table of answers and on every answer
// recorded from the real engine.
#include "support/EventFixtures.h"
#include "support/QxTest.h"

#include "parser/ItemEventReader.h"

#include <QDir>
#include <QDomDocument>
#include <QTest>
#include <QTextStream>

using qx::parser::ItemEvent;
using qx::parser::readItemEvents;

namespace {

// "name=text" of every field, events separated by "|".
QString fieldsOf(const QVector<ItemEvent>& events)
{
    // Two fields give "[uri=/a,status=A]". The brackets keep an event without fields, "[]", apart
    // from having no event at all, which gives an empty text.
    QStringList out;
    for (const ItemEvent& event : events) {
        QStringList fields;
        for (int i = 0; i < event.fieldCount(); ++i)
            fields << event.nameAt(i) + "=" + event.textAt(i);
        out << "[" + fields.join(",") + "]";
    }
    return out.join("|");
}

// The same from the DOM reading the poller does otherwise; null when the
// document is not only "sync_item" events.
QString domFieldsOf(const QString& answer)
{
    // The expected value of these tests comes from this second reading. It keeps repeated fields
    // and their order, so the two texts can be compared directly.
    QDomDocument document;
    // Trimmed first because an XML declaration may not have white space before it.
    if (!document.setContent(answer.trimmed()))
        return QString();
    QStringList out;
    const QDomElement events = document.documentElement();
    for (QDomNode node = events.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement event = node.toElement();
        // One node that is not an item event rejects the whole document. Text or a comment between
        // events is caught too, as toElement() gives a null element for it.
        if (event.isNull() || event.tagName() != "event" || event.attribute("type") != "sync_item")
            return QString();
        QStringList fields;
        for (QDomElement field = event.firstChildElement(); !field.isNull(); field = field.nextSiblingElement())
            fields << field.tagName() + "=" + field.text();
        out << "[" + fields.join(",") + "]";
    }
    return out.join("|");
}

QString items(const QString& body)
{
    // Line breaks surround the body, so the reader has to skip white space between the tags as
    // well.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events>\n" + body + "\n</events>\n";
}

QString item(const QString& fields)
{
    return "    <event type=\"sync_item\">\n" + fields + "\n    </event>\n";
}

} // namespace

// The table rows say only whether an answer is taken. What the fields should be is worked out from
// the DOM at run time, so a new row needs no expected fields.
class ItemEventReaderTest : public QObject {
    Q_OBJECT

  private slots:
    void answers_data();
    void answers();
    void firstAndOnly();
    void toElementIsTheSameEvent();
    void recordedAnswersOfItemsOnlyAreTaken();
};

void ItemEventReaderTest::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("taken");
    const QString plain = item("<id>HPFS:/A/</id><status>BACKEDUP</status><uri>/a</uri><dataSize>10</dataSize>");
    QTest::newRow("items of every status") << items(plain + item("<status>UPDATED</status><uri>/b</uri>") +
                                                    item("<status>MOVED</status><uri>/c</uri>") +
                                                    item("<status>ERROR</status><uri>/d</uri>") +
                                                    item("<status>ERROR_DISK_FULL</status><uri>/e</uri>") +
                                                    item("<status>NOP</status><uri>/f</uri>"))
                                           << true;
    QTest::newRow("references") << items(item("<uri>/a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; &#233;&#x4E2D;</uri>"))
                                << true;
    // This character needs two 16-bit units in a QString, so the quick reader leaves it to the
    // DOM, while the four-digit reference in the row above is taken.
    QTest::newRow("a reference beyond 16 bits") << items(item("<uri>&#x1F600;</uri>")) << false;
    QTest::newRow("spaces kept around a text") << items(item("<uri>  /a b  </uri><status>\tBACKEDUP\n</status>"))
                                               << true;
    QTest::newRow("a reference beside spaces") << items(item("<uri> &amp; </uri>")) << true;
    // Text made of white space alone must read as empty, while the spaces around "/a b" in the
    // earlier row must be kept. Both follow what the DOM does.
    QTest::newRow("white space only is empty") << items(item("<uri>   </uri><status>\n\t</status>")) << true;
    QTest::newRow("empty fields") << items(item("<uri/><status></status>")) << true;
    QTest::newRow("other letters and a >") << items(item("<uri>/Документы/日本/a>b</uri>")) << true;
    QTest::newRow("no declaration") << "<events><event type=\"sync_item\"><uri>/a</uri></event></events>" << true;
    QTest::newRow("declaration without encoding")
        << "<?xml version=\"1.0\"?><events><event type=\"sync_item\"><uri>/a</uri></event></events>" << true;
    // Both fields must be reported, in their order; the second does not replace the first.
    QTest::newRow("a field twice") << items(item("<uri>/a</uri><uri>/b</uri>")) << true;
    QTest::newRow("an event without fields") << items(item("")) << true;

    // The rows from here on are left to the DOM. Some are not well formed, such as the bare
    // ampersand, but others are valid XML, such as single quotes, CDATA or a comment, and are
    // merely outside the form the quick reader takes.
    QTest::newRow("no event") << items("") << false;
    QTest::newRow("empty events") << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events />\n" << false;
    // The first event alone would be taken. One event of another type is enough to leave the whole
    // document.
    QTest::newRow("another event") << items(plain + "<event type=\"presync_end\" />") << false;
    QTest::newRow("an online item") << items("<event type=\"online_backup_item_event\"><uri>/a</uri></event>")
                                    << false;
    QTest::newRow("a restored item") << items("<event type=\"fs_event\"><status>COPIED</status></event>") << false;
    QTest::newRow("another attribute") << items("<event type=\"sync_item\" n=\"1\"><uri>/a</uri></event>") << false;
    QTest::newRow("single quotes") << items("<event type='sync_item'><uri>/a</uri></event>") << false;
    QTest::newRow("an attribute on a field") << items(item("<uri kind=\"x\">/a</uri>")) << false;
    QTest::newRow("a nested element") << items(item("<uri><b>/a</b></uri>")) << false;
    QTest::newRow("CDATA") << items(item("<uri><![CDATA[/a]]></uri>")) << false;
    QTest::newRow("a comment") << items(item("<!-- x --><uri>/a</uri>")) << false;
    // XML turns a carriage return and line feed into a single line feed, so copying the text as it
    // stands would not match the DOM.
    QTest::newRow("a carriage return") << items(item("<uri>/a\r\nb</uri>")) << false;
    QTest::newRow("a control character") << items(item(QString("<uri>/a") + QChar(1) + "</uri>")) << false;
    QTest::newRow("]]> in a text") << items(item("<uri>/a]]>b</uri>")) << false;
    // XML predefines only five entities, and nbsp is not one of them.
    QTest::newRow("an unknown entity") << items(item("<uri>/a&nbsp;</uri>")) << false;
    QTest::newRow("a bare ampersand") << items(item("<uri>/a & b</uri>")) << false;
    // A space written as a reference is left to the DOM, unlike the plain spaces above, which are
    // taken.
    QTest::newRow("a space by reference") << items(item("<uri>&#32;</uri>")) << false;
    QTest::newRow("a closing tag that does not match") << items(item("<uri>/a</url>")) << false;
    QTest::newRow("an unclosed event") << "<events><event type=\"sync_item\"><uri>/a</uri></events>" << false;
    QTest::newRow("text between events") << items(plain + "x" + plain) << false;
    QTest::newRow("after the root") << items(plain) + "<x/>" << false;
    QTest::newRow("wrapped") << "<as_xml>" + items(plain) + "</as_xml>" << false;
    QTest::newRow("an error document") << "<error code=\"1\" criticity=\"FATAL\">x</error>" << false;
}

void ItemEventReaderTest::answers()
{
    QFETCH(QString, answer);
    QFETCH(bool, taken);
    QVector<ItemEvent> events;
    QCOMPARE(readItemEvents(answer, events), taken);
    if (!taken) {
        // A refusal must leave no events behind, even when good ones came before the part that was
        // refused, as in the row "another event".
        QVERIFY(events.isEmpty());
        return;
    }
    const QString dom = domFieldsOf(answer);
    // What the quick reader takes must also be an items-only document for the DOM; otherwise there
    // would be nothing to compare with.
    QVERIFY(!dom.isNull());
    QCOMPARE(fieldsOf(events), dom);
}

void ItemEventReaderTest::firstAndOnly()
{
    QVector<ItemEvent> events;
    // uri appears twice and status once, which is the difference between first() and only().
    QVERIFY(readItemEvents(items(item("<uri>/a</uri><status>A</status><uri>/b</uri>")), events));
    const ItemEvent& event = events.first();
    QCOMPARE(event.first(QLatin1String("uri")), QString("/a"));
    QCOMPARE(event.first(QLatin1String("none")), QString());
    // only() writes its result just when the name occurs exactly once. The starting value shows
    // that neither the repeated name nor the absent one touches it.
    QString text = "kept";
    QVERIFY(!event.only(QLatin1String("uri"), text));
    QVERIFY(!event.only(QLatin1String("none"), text));
    QCOMPARE(text, QString("kept"));
    QVERIFY(event.only(QLatin1String("status"), text));
    QCOMPARE(text, QString("A"));
}

void ItemEventReaderTest::toElementIsTheSameEvent()
{
    // The escaped ampersand and the field without text are there because they are the places where
    // rebuilding an element could change the markup.
    const QString answer = items(item("<id>I</id><status>BACKEDUP</status><uri>/a &amp; b</uri><dataSize/>"));
    QVector<ItemEvent> events;
    QVERIFY(readItemEvents(answer, events));
    QDomDocument document;
    QVERIFY(document.setContent(answer));
    const QDomElement expected = document.documentElement().firstChildElement();
    const QDomElement made = events.first().toElement();
    QCOMPARE(made.tagName(), expected.tagName());
    // Counted, so that an extra attribute on the rebuilt element would be noticed.
    QCOMPARE(made.attributes().count(), 1);
    QCOMPARE(made.attribute("type"), expected.attribute("type"));
    QString a, b;
    QTextStream toA(&a), toB(&b);
    // Saving both with the same indentation compares names, order, escaping and empty fields in
    // one step.
    made.save(toA, 0);
    expected.save(toB, 0);
    QCOMPARE(a, b);
}

// Every answer recorded from the real engine that holds item events only is
// taken, and reads as the DOM reads it; the others are left to the DOM.
void ItemEventReaderTest::recordedAnswersOfItemsOnlyAreTaken()
{
    int taken = 0;
    const QStringList names = QDir(QStringLiteral(QX_GUI_FIXTURES) + "/events").entryList(QStringList() << "*.xml");
    // A wrong directory gives an empty list, and the loop below would then check nothing.
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        for (const QString& answer : qx::test::fixtureTicks("events/" + name)) {
            QVector<ItemEvent> events;
            const bool read = readItemEvents(answer, events);
            const QString dom = domFieldsOf(answer);
            // This holds in both directions: an items-only answer must be taken, and any other
            // must be refused. A document without events reads as empty text and counts as
            // refused. The message names the recording and shows the first 200 characters of the
            // answer.
            QVERIFY2(read == (!dom.isNull() && !dom.isEmpty()), qPrintable(name + ": " + answer.left(200)));
            if (read) {
                QCOMPARE(fieldsOf(events), dom);
                ++taken;
            }
        }
    }
    // Guards against recordings that contain no items-only answer, where every comparison of
    // fields would have been skipped.
    QVERIFY(taken > 0);
}

QX_TEST_CLASS(ItemEventReaderTest)
#include "ItemEventReaderTest.moc"
