// Backup rules read from and written to their "syncRule" element, compared
// as trees: the filters and the families they make, the written form, the
// suppression of the change signal, copies and the four conversions.
#include "support/QxTest.h"

#include "core/FileUtils.h"
#include "model/SyncRule.h"
#include "support/DomTree.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using qx::core::FileUtils;
using qx::model::SyncRule;
using qx::test::domTree;
namespace model = qx::model;

// What a test does to a rule before it is written.
typedef std::function<void(SyncRule&)> Choice;
// Lets a function travel through the test tables, since addColumn and QFETCH carry their values in
// a QVariant.
Q_DECLARE_METATYPE(Choice)

namespace {

// A text that cannot be parsed is a mistake in the test itself, so qFatal ends the program instead
// of letting the test go on with an empty document.
QDomDocument parse(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        qFatal("not XML: %s", qPrintable(xml));
    return document;
}

// A FILE rule of the location read from <syncRule> holding these filters
// and one target.
QString ruleXml(const QString& filters, const QString& location = "LOCAL")
{
    // The filters are pasted in as they are, so a caller can pass several elements or none. The
    // attribute order differs from the expected texts elsewhere, so a comparison with this form
    // must pass both sides through domTree.
    return "<syncRule type=\"FILE\" location=\"" + location +
           "\"><targets><target>/home/ann/</target></targets><filters>" + filters + "</filters></syncRule>";
}

QString extensionFilter(const QString& text)
{
    return "<filter type=\"EXTENSION\">" + text + "</filter>";
}

// The flags and values of a rule on one line.
QString describe(const SyncRule& rule)
{
    // Expected texts must follow the order used here, whatever the order in the XML: the ten plain
    // flags, then other, size, since and age. A value is shown only while its flag is on, so one
    // that is stored but switched off does not appear.
    QStringList on;
    const std::pair<bool, const char*> flags[] = {
        {rule.isDocSelected(), "doc"},           {rule.isSpreadSheetSelected(), "spread"},
        {rule.isPresentationSelected(), "pres"}, {rule.isVideoSelected(), "video"},
        {rule.isPhotosSelected(), "photos"},     {rule.isMusicSelected(), "music"},
        {rule.isArchiveSelected(), "archive"},   {rule.isMailerSelected(), "mailer"},
        {rule.isAllFilesSelected(), "all"},      {rule.isSomeFilesSelected(), "some"}};
    for (const auto& flag : flags) {
        if (flag.first)
            on << flag.second;
    }
    if (rule.isOtherFilesSelected())
        on << "other=" + rule.getOtherFiles();
    if (rule.isSizeFilterSelected())
        on << "size=" + rule.getSizeFilter();
    if (rule.isAbsoluteDateFilterSelected())
        on << "since=" + rule.getAbsoluteDateFilter();
    if (rule.isRelativeDateFilterSelected())
        on << "age=" + rule.getRelativeDateFilter();
    return on.join(' ');
}

// Expected texts compared with this result put location before type and write empty elements in
// the short form.
QString written(const SyncRule& rule)
{
    return domTree(rule.toXML());
}

// Removes whole entries only: taking "htm" out leaves "html" in the list. The rows about the
// families depend on this.
QString without(const QStringList& list, const QStringList& left)
{
    QStringList kept = list;
    for (const QString& e : left)
        kept.removeAll(e);
    return kept.join(',');
}

} // namespace

// There is no init() here: each test builds its own rules, and a signal spy is attached where the
// number of changes matters.
class SyncRuleTest : public QObject {
    Q_OBJECT

  private slots:
    void aNewRule();
    void filtersRead_data();
    void filtersRead();
    void oneExtensionFamily();
    void filtersWritten_data();
    void filtersWritten();
    void readBackGivesTheSameFlags();
    void targetsAreCarriedAsCopies();
    void mailerRules();
    void assignmentAndCopies();
    void everyWriterEmits();
    void suppression();
    void conversions_data();
    void conversions();
};

// A new rule has every flag off, all files included. This differs from a rule that has read an
// element without filters, which has all files on and writes no filter.
void SyncRuleTest::aNewRule()
{
    SyncRule rule(model::ONLINE, model::FILE);
    QCOMPARE(describe(rule), QString());
    QCOMPARE(rule.getLocation(), model::ONLINE);
    QCOMPARE(rule.getType(), model::FILE);
    QVERIFY(!rule.hasTargetsIncluded());
    // Nothing chosen and all files off: the extension filter is written empty.
    QCOMPARE(written(rule), QString("<syncRule location=\"ONLINE\" type=\"FILE\"><targets/><filters>"
                                    "<filter type=\"EXTENSION\"/></filters></syncRule>"));
}

// Each row gives the filters read, the flags they make in the notation of describe(), and the
// filters written afterwards. The last two can differ from the input, because the rule writes from
// its flags and not from the text it has read.
void SyncRuleTest::filtersRead_data()
{
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("flags");
    // The filters the rule writes back.
    QTest::addColumn<QString>("rewritten");

    const QStringList doc = FileUtils::TEXT_DOC;
    const QString docText = doc.join(',');
    QTest::newRow("no filter: all files") << ""
                                          << "all"
                                          << "";
    // Size does not choose between kinds of files, so without an extension filter all files stays
    // on beside it.
    QTest::newRow("a size only") << "<filter type=\"MAX_SIZE\">1048576</filter>"
                                 << "all size=1048576"
                                 << "<filter type=\"MAX_SIZE\">1048576</filter>";
    // The filters are read in any order but written in a fixed one: extensions, size, earliest
    // date, greatest age. A custom extension is written with a comma after it, so "foo" becomes
    // "foo,".
    QTest::newRow("each type") << extensionFilter("foo") + "<filter type=\"MIN_DATE\">20240131</filter>"
                                                           "<filter type=\"MAX_AGE\">30</filter>"
                                                           "<filter type=\"MAX_SIZE\">99</filter>"
                               << "some other=foo size=99 since=20240131 age=30"
                               << extensionFilter("foo,") + "<filter type=\"MAX_SIZE\">99</filter>"
                                                            "<filter type=\"MIN_DATE\">20240131</filter>"
                                                            "<filter type=\"MAX_AGE\">30</filter>";
    // Types are compared with their case: "max_size" is as unknown as a filter without a type.
    // With everything dropped, the rule behaves as if it had no filter.
    QTest::newRow("unknown types and no type are dropped")
        << "<filter type=\"EXCLUDE_EXTENSION\">doc</filter><filter>x</filter><filter "
           "type=\"max_size\">1</filter>"
        << "all"
        << "";
    QTest::newRow("a later filter replaces an earlier one")
        << "<filter type=\"MAX_SIZE\">1</filter><filter type=\"MAX_SIZE\">2</filter>"
        << "all size=2"
        << "<filter type=\"MAX_SIZE\">2</filter>";
    // The presence of the element counts, not its text: even when empty it turns on some files,
    // while leaving it out means all files.
    QTest::newRow("an empty extension text") << extensionFilter("") << "some"
                                             << "<filter type=\"EXTENSION\"/>";
    // The entries of the family become its flag, and only what is left over counts as a custom
    // extension.
    QTest::newRow("text documents and one more")
        << extensionFilter(docText + ",foo") << "doc some other=foo" << extensionFilter(docText + ",foo,");
    // Entries are trimmed before they are compared. The family is written back from
    // FileUtils::MUSIC and not from the text read, so the blanks are gone.
    QTest::newRow("blanks around the engine's entries")
        << extensionFilter(" mp3 , wma,wav,ac3,ram,rm,m3u,ogg,aac,aiff,mid,flac, bar ")
        << "music some other=bar" << extensionFilter(FileUtils::MUSIC.join(',') + ",bar,");
    // 15 of 20, none of the five missing ones inside another: not the family.
    const QString fifteen = without(doc, {"docx", "dotx", "html", "htm", "text"});
    // Five of 20 entries removed leave 15, which is too few, so all of them become custom
    // extensions. The next row also lacks five, but "htm" is counted through "html", which makes
    // 16, and that is enough.
    QTest::newRow("a family at 15 of 20")
        << extensionFilter(fifteen) << "some other=" + fifteen << extensionFilter(fifteen + ",");
    // "htm" is missing but found inside "html": 16 of 20, and the whole
    // family is written back.
    QTest::newRow("a family at 16 of 20, htm inside html")
        << extensionFilter(without(doc, {"docx", "dotx", "text", "sdw", "htm"})) << "doc some"
        << extensionFilter(docText);
    // Matching ignores case, while the written form takes the spelling of FileUtils::ARCHIVE.
    QTest::newRow("the engine's lower-case archives")
        << extensionFilter(FileUtils::ARCHIVE.join(',').toLower()) << "archive some"
        << extensionFilter(FileUtils::ARCHIVE.join(','));
    // Taking the family's entries out must work on whole extensions. Removing "html" as a piece of
    // text would leave only "x" of "xhtml".
    QTest::newRow("an extension ending like a family's stays whole")
        << extensionFilter(docText + ",xhtml") << "doc some other=xhtml"
        << extensionFilter(docText + ",xhtml,");
    // The comma at the end must not make an empty custom extension: other holds only a and b. The
    // flags show video before photos because describe() has that order, while the writer puts
    // photos first.
    QTest::newRow("two families and custom ones, trailing comma")
        << extensionFilter(FileUtils::PHOTOS.join(',') + "," + FileUtils::VIDEO.join(',') + ",a,b,")
        << "video photos some other=a,b"
        << extensionFilter(FileUtils::PHOTOS.join(',') + "," + FileUtils::VIDEO.join(',') + ",a,b,");
}

// Reading is silent: setData() changes flags, values and targets without emitting signal_changed.
// The rewritten rule is compared together with the target from ruleXml(), so the targets are shown
// to survive as well.
void SyncRuleTest::filtersRead()
{
    QFETCH(QString, filters);
    QFETCH(QString, flags);
    QFETCH(QString, rewritten);
    SyncRule rule(model::LOCAL, model::FILE);
    QSignalSpy changed(&rule, &SyncRule::signal_changed);
    rule.setData(parse(ruleXml(filters)));
    QCOMPARE(describe(rule), flags);
    QVERIFY(rule.hasTargetsIncluded());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(written(rule), domTree(parse(ruleXml(rewritten))));
}

// The family test on its own, with lists that belong to no family. A single entry found makes a
// whole family of one.
void SyncRuleTest::oneExtensionFamily()
{
    SyncRule rule(model::LOCAL, model::FILE);
    rule.setData(parse(ruleXml(extensionFilter("abc,xyz"))));
    QVERIFY(!rule.isElementTypeSynced({"qqq"}));
    // An empty family must count as not chosen, although none of its entries is missing.
    QVERIFY(!rule.isElementTypeSynced({}));
    QVERIFY(rule.isElementTypeSynced({"xyz"}));
}

// Each row makes choices on a fresh FILE rule through its setters, then gives the filters they
// must be written as.
void SyncRuleTest::filtersWritten_data()
{
    QTest::addColumn<Choice>("choose");
    QTest::addColumn<QString>("filters");

    const auto ext = [](const QString& text) { return "<filter type=\"EXTENSION\">" + text + "</filter>"; };
    // All files wins over a single family: the doc flag is on too, but no extension filter is
    // written.
    QTest::newRow("all files") << Choice([](SyncRule& r) {
        r.setAllFilesSelected(true);
        r.setDocSelected(true);
    }) << QString();
    // Without this empty element the written rule would be read back as all files.
    QTest::newRow("nothing chosen") << Choice([](SyncRule&) {}) << "<filter type=\"EXTENSION\"/>";
    // The setters are called in the reverse of the expected order, which shows that the order
    // written is fixed and does not follow the calls.
    QTest::newRow("families in the writer's order")
        << Choice([](SyncRule& r) {
               r.setArchiveSelected(true);
               r.setMusicSelected(true);
               r.setPhotosSelected(true);
               r.setDocSelected(true);
           })
        << ext(QStringList{FileUtils::TEXT_DOC.join(','), FileUtils::PHOTOS.join(','),
                           FileUtils::MUSIC.join(','), FileUtils::ARCHIVE.join(',')}
                   .join(','));
    // Families are joined by commas between them, but each custom extension brings its own comma
    // after it, so the text ends with one.
    QTest::newRow("custom extensions each with its comma") << Choice([](SyncRule& r) {
        r.setVideoSelected(true);
        r.setOtherFilesSelected(true);
        r.addCustomFileExtension({"a", "b"});
    }) << ext(FileUtils::VIDEO.join(',') + ",a,b,");
    QTest::newRow("only custom extensions") << Choice([](SyncRule& r) {
        r.setOtherFilesSelected(true);
        r.addCustomFileExtension({"a"});
    }) << ext("a,");
    // Custom extensions are stored whether or not other files is on, but written only while it is
    // on. Here "a" is left out.
    QTest::newRow("custom extensions while other files is off") << Choice([](SyncRule& r) {
        r.setPresentationSelected(true);
        r.addCustomFileExtension({"a"});
    }) << ext(FileUtils::PRESENTATION.join(','));
    QTest::newRow("filters after the extensions, values kept when off")
        << Choice([](SyncRule& r) {
               r.setAllFilesSelected(true);
               r.setRelativeDateFilter(true, "7");
               r.setAbsoluteDateFilter(true, "20250101");
               // Switched off, the filter still keeps its value: the next line reads "5" back and
               // appends "00", which gives the 500 expected below.
               r.setSizeFilter(false, "5");
               r.setSizeFilter(true, r.getSizeFilter() + "00");
           })
        << "<filter type=\"MAX_SIZE\">500</filter><filter type=\"MIN_DATE\">20250101</filter>"
           "<filter type=\"MAX_AGE\">7</filter>";
}

// A rule that was never given targets still writes an empty targets element, and no filters give
// an empty filters element rather than none.
void SyncRuleTest::filtersWritten()
{
    QFETCH(Choice, choose);
    QFETCH(QString, filters);
    SyncRule rule(model::LOCAL, model::FILE);
    choose(rule);
    const QString expected = "<syncRule location=\"LOCAL\" type=\"FILE\"><targets/>" +
                             (filters.isEmpty() ? "<filters/>" : "<filters>" + filters + "</filters>") +
                             "</syncRule>";
    QCOMPARE(written(rule), expected);
}

// What is written must be read back as the same rule. The flags are compared as well as the XML,
// since equal XML alone would not show a flag that the writer leaves out.
void SyncRuleTest::readBackGivesTheSameFlags()
{
    const QList<Choice> choices = {
        [](SyncRule& r) {
            // Reading an extension filter turns on some files, so the original needs this flag
            // too, or the two descriptions would differ.
            r.setSomeFilesSelected(true);
            r.setArchiveSelected(true);
        },
        [](SyncRule& r) {
            r.setSomeFilesSelected(true);
            // Turns on all seven families through pointers to their setters, so each family must
            // be recognized in one long extension text.
            for (auto f :
                 {&SyncRule::setDocSelected, &SyncRule::setSpreadSheetSelected,
                  &SyncRule::setPresentationSelected, &SyncRule::setVideoSelected,
                  &SyncRule::setPhotosSelected, &SyncRule::setMusicSelected, &SyncRule::setArchiveSelected})
                (r.*f)(true);
            r.setOtherFilesSelected(true);
            // Extensions that contain other ones, such as "xhtml" with its "html", must come back
            // whole among the custom ones.
            r.addCustomFileExtension({"xhtml", "apng", "tar.gz"});
            r.setSizeFilter(true, "1024");
        },
        [](SyncRule& r) {
            r.setAllFilesSelected(true);
            r.setRelativeDateFilter(true, "3");
        },
    };
    for (const auto& choose : choices) {
        SyncRule rule(model::ONLINE, model::FILE);
        choose(rule);
        SyncRule read(model::ONLINE, model::FILE);
        read.setData(rule.toXML());
        QCOMPARE(describe(read), describe(rule));
        QCOMPARE(written(read), written(rule));
    }
}

// The rule must hold deep copies of its targets, with their attributes and child elements.
// QDomNode objects share their data, so keeping the caller's nodes would let the caller's later
// changes into the rule.
void SyncRuleTest::targetsAreCarriedAsCopies()
{
    QDomDocument source = parse("<targets><target>/home/ann/</target>\n<target include=\"false\" x=\"y\">"
                                "/home/ann/tmp/<note>kept</note></target></targets>");
    SyncRule rule(model::LOCAL, model::FILE);
    QSignalSpy changed(&rule, &SyncRule::signal_changed);
    // Unlike setData(), this setter announces the change.
    rule.setTargets(source.documentElement().childNodes());
    QCOMPARE(changed.count(), 1);
    QVERIFY(rule.hasTargetsIncluded());
    // Kept until the end of the test, to show that replacing the targets does not touch a list
    // already given out.
    const QDomNodeList before = rule.getTargets();
    QCOMPARE(before.count(), 2);

    // The caller's document changes and goes: the rule's copies stay.
    source.documentElement().firstChildElement().setAttribute("include", "false");
    // A node merely shared with the caller would now lack a parent or carry the changed attribute.
    // The expected text has the first target without "include" and the second one complete.
    source.documentElement().removeChild(source.documentElement().lastChild());
    source = QDomDocument();
    const QString targets = "<targets><target>/home/ann/</target><target include=\"false\" x=\"y\">"
                            "/home/ann/tmp/<note>kept</note></target></targets>";
    QCOMPARE(written(rule), "<syncRule location=\"LOCAL\" type=\"FILE\">" + targets +
                                "<filters><filter type=\"EXTENSION\"/></filters></syncRule>");

    // New targets leave a list handed out before as it was.
    rule.setTargets(QDomNodeList());
    // An empty list takes all targets away. A QDomNodeList follows the node it was taken from, so
    // the count of 2 below shows that the old nodes were left alone and not emptied for reuse.
    QVERIFY(!rule.hasTargetsIncluded());
    QCOMPARE(before.count(), 2);
    QCOMPARE(before.at(0).toElement().text(), QString("/home/ann/"));
}

// A mailer rule starts with its own flag on and takes neither filters nor targets from an element.
// It is written as a bare element with location and type, whatever flags are set on it.
void SyncRuleTest::mailerRules()
{
    SyncRule rule(model::LOCAL, model::MAILER);
    QCOMPARE(describe(rule), QString("mailer"));
    // The element read says FILE, yet the rule stays a mailer rule: the type comes from the
    // constructor and not from the data.
    rule.setData(parse(ruleXml(extensionFilter("doc") + "<filter type=\"MAX_SIZE\">1</filter>")));
    QCOMPARE(describe(rule), QString("mailer"));
    QVERIFY(!rule.hasTargetsIncluded());
    rule.setDocSelected(true);
    QCOMPARE(written(rule), QString("<syncRule location=\"LOCAL\" type=\"MAILER\"/>"));

    SyncRule copy(rule);
    QCOMPARE(copy.getType(), model::MAILER);
    QCOMPARE(written(copy), written(rule));
}

// Copying and assigning differ: a copy takes over location and type as well, while an assignment
// leaves those of the receiver.
void SyncRuleTest::assignmentAndCopies()
{
    SyncRule source(model::ONLINE, model::FILE);
    source.setData(parse(
        ruleXml(extensionFilter(FileUtils::MUSIC.join(',') + ",foo") + "<filter type=\"MAX_AGE\">9</filter>",
                "ONLINE")));

    SyncRule copy(source);
    QCOMPARE(copy.getLocation(), model::ONLINE);
    QCOMPARE(describe(copy), describe(source));
    QCOMPARE(written(copy), written(source));
    // Changes to the copy must not reach the source, neither its flags nor its targets.
    copy.setMusicSelected(false);
    copy.setTargets(QDomNodeList());
    QVERIFY(source.isMusicSelected());
    QVERIFY(source.hasTargetsIncluded());

    // An assignment gives the flags of the rule assigned, nothing of the
    // previous ones, and keeps its own location and type.
    SyncRule assigned(model::LOCAL, model::FILE);
    // Filled with a family, a custom extension, a size and a date that the source does not have,
    // so anything left over after the assignment would show.
    assigned.setData(
        parse(ruleXml(extensionFilter(FileUtils::TEXT_DOC.join(',') + ",bar") +
                      "<filter type=\"MAX_SIZE\">5</filter><filter type=\"MIN_DATE\">20200101</filter>")));
    QSignalSpy changed(&assigned, &SyncRule::signal_changed);
    assigned = source;
    // Nothing remains of doc, bar, the size of 5 or the date; all flags and values are those of
    // the source.
    QCOMPARE(describe(assigned), QString("music some other=foo age=9"));
    QCOMPARE(assigned.getLocation(), model::LOCAL);
    // The two written forms differ only in the location, and "ONLINE" occurs nowhere else in the
    // text, so a plain replacement gives the expected one.
    QCOMPARE(written(assigned), QString(written(source)).replace("ONLINE", "LOCAL"));

    SyncRule allFiles(model::LOCAL, model::FILE);
    allFiles.setAllFilesSelected(true);
    // Assigning a rule without targets also removes those received from the previous assignment.
    assigned = allFiles;
    QCOMPARE(describe(assigned), QString("all"));
    QVERIFY(!assigned.hasTargetsIncluded());
    // Counts from before the first assignment, so neither of the two has emitted.
    QCOMPARE(changed.count(), 0);
}

// Each writer runs on a rule of its own and must emit exactly once, even where nothing changes:
// removing a family that was not chosen and setting an empty target list both count.
void SyncRuleTest::everyWriterEmits()
{
    const QList<Choice> writers = {
        [](SyncRule& r) { r.setDocSelected(true); },
        [](SyncRule& r) { r.setSpreadSheetSelected(true); },
        [](SyncRule& r) { r.setPresentationSelected(true); },
        [](SyncRule& r) { r.setVideoSelected(true); },
        [](SyncRule& r) { r.setPhotosSelected(true); },
        [](SyncRule& r) { r.setMusicSelected(true); },
        [](SyncRule& r) { r.setArchiveSelected(true); },
        [](SyncRule& r) { r.setMailerSelected(true); },
        [](SyncRule& r) { r.setOtherFilesSelected(true); },
        [](SyncRule& r) { r.setAllFilesSelected(true); },
        [](SyncRule& r) { r.setSomeFilesSelected(true); },
        [](SyncRule& r) { r.setSizeFilter(true, "1"); },
        [](SyncRule& r) { r.setRelativeDateFilter(true, "1"); },
        [](SyncRule& r) { r.setAbsoluteDateFilter(true, "20200101"); },
        [](SyncRule& r) { r.setTargets(QDomNodeList()); },
        [](SyncRule& r) { r.addCustomFileExtension({"x"}); },
        [](SyncRule& r) { r.addFileExtension(qx::core::VIDEO_TYPE); },
        [](SyncRule& r) { r.removeFileExtension(qx::core::VIDEO_TYPE); },
    };
    for (int i = 0; i < writers.size(); ++i) {
        SyncRule rule(model::LOCAL, model::FILE);
        QSignalSpy changed(&rule, &SyncRule::signal_changed);
        writers[i](rule);
        // The message is the writer's position in the list, starting at 0, as the lambdas have no
        // names.
        QVERIFY2(changed.count() == 1, qPrintable(QString::number(i)));
    }

    SyncRule rule(model::LOCAL, model::FILE);
    rule.addFileExtension(qx::core::ARCHIVE_TYPE);
    rule.addFileExtension(qx::core::PHOTOS_TYPE);
    rule.removeFileExtension(qx::core::ARCHIVE_TYPE);
    QSignalSpy changed(&rule, &SyncRule::signal_changed);
    // These two types belong to no family, so the flags stay as they are, but both calls still
    // emit.
    rule.addFileExtension(qx::core::FOLDER_TYPE);
    rule.removeFileExtension(qx::core::UNKNOWN_TYPE);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(describe(rule), QString("photos"));
    // A type without an extension list gives an empty text, not an error.
    QCOMPARE(SyncRule::getStringFromList(qx::core::FOLDER_TYPE), QString());
    QCOMPARE(SyncRule::getStringFromList(qx::core::ARCHIVE_TYPE), FileUtils::ARCHIVE.join(','));
}

// Suppression is counted. Two calls to switch it off need two to switch it on again, and only the
// one that reaches zero can emit, once for all the changes held back.
void SyncRuleTest::suppression()
{
    SyncRule rule(model::LOCAL, model::FILE);
    QSignalSpy changed(&rule, &SyncRule::signal_changed);
    rule.desactiveChangeSignalEmission();
    rule.desactiveChangeSignalEmission();
    rule.setDocSelected(true);
    rule.setSizeFilter(true, "1");
    QCOMPARE(changed.count(), 0);
    // The count goes from 2 to 1, so this call stays silent despite its true, and so does the
    // setter after it.
    rule.reactivateChangeSignalEmission(true);
    QCOMPARE(changed.count(), 0);
    rule.setMusicSelected(true);
    QCOMPARE(changed.count(), 0);
    // Now the count reaches 0, and one signal stands for the three setters called in the meantime.
    rule.reactivateChangeSignalEmission(true);
    QCOMPARE(changed.count(), 1);
    rule.setMusicSelected(false);
    QCOMPARE(changed.count(), 2);
    // At zero: false does nothing, true simply emits; the counter stays at 0.
    rule.reactivateChangeSignalEmission(false);
    QCOMPARE(changed.count(), 2);
    rule.reactivateChangeSignalEmission(true);
    QCOMPARE(changed.count(), 3);
    rule.desactiveChangeSignalEmission();
    // Ends the suppression without a signal. The rise from 3 to 4 comes from the setter on the
    // next line, which shows that emission is on again.
    rule.reactivateChangeSignalEmission(false);
    rule.setVideoSelected(true);
    QCOMPARE(changed.count(), 4);
}

// Each text is given to both conversions, so a word of one kind also tests the fallback of the
// other: "MAILER" is no location and becomes LOCAL, "ONLINE" is no type and becomes FILE. Case and
// blanks count, so "online" and "ONLINE " fall back as well.
void SyncRuleTest::conversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("type");
    QTest::newRow("ONLINE") << "ONLINE" << int(model::ONLINE) << int(model::FILE);
    QTest::newRow("MAILER") << "MAILER" << int(model::LOCAL) << int(model::MAILER);
    QTest::newRow("mailer") << "mailer" << int(model::LOCAL) << int(model::FILE);
    QTest::newRow("online") << "online" << int(model::LOCAL) << int(model::FILE);
    QTest::newRow("empty") << "" << int(model::LOCAL) << int(model::FILE);
    QTest::newRow("LOCAL") << "LOCAL" << int(model::LOCAL) << int(model::FILE);
    QTest::newRow("blank after") << "ONLINE " << int(model::LOCAL) << int(model::FILE);
}

void SyncRuleTest::conversions()
{
    QFETCH(QString, text);
    QFETCH(int, location);
    QFETCH(int, type);
    QCOMPARE(int(model::string2Location(text)), location);
    QCOMPARE(int(model::string2Type(text)), type);
    QCOMPARE(model::location2String(model::ONLINE), QString("ONLINE"));
    QCOMPARE(model::location2String(model::LOCAL), QString("LOCAL"));
    // A number outside the enumeration falls back to LOCAL, as an unknown text does; the last
    // check does the same for the type, which becomes FILE.
    QCOMPARE(model::location2String(static_cast<model::SyncRuleLocation>(7)), QString("LOCAL"));
    QCOMPARE(model::type2String(model::MAILER), QString("MAILER"));
    QCOMPARE(model::type2String(model::FILE), QString("FILE"));
    QCOMPARE(model::type2String(static_cast<model::SyncRuleType>(0)), QString("FILE"));
}

QX_TEST_CLASS(SyncRuleTest)
#include "SyncRuleTest.moc"
