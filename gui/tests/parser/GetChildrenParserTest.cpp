// The item tree parser over documents recorded from the real engine
// (items/*.xml, over a tree source/a.txt, source/sub/b.txt,
// source/sub/deeper/c.txt backed up three times while a.txt changed, so
// that the backup keeps two revisions of it): the four modes, placeholders,
// versions, inclusion, dates (in the interface language), the inclusion
// answer, and the item kind words.
#include "support/QxTest.h"

#include "core/AppActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/TreeItem.h"
#include "parser/GetChildrenParser.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using qx::model::TreeItem;
using qx::parser::GetChildrenParser;

namespace {

// Reads a recorded document from the test's Qt resources. A missing name ends the run, since an
// empty text is itself a valid input to the parser and a test could go on with it unnoticed.
QString fixture(const QString& name)
{
    QFile file(":/items/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// The events of a recorded poll, each as its own element.
QList<QDomElement> events(const QString& name, const QString& type)
{
    // A declaration is legal only at the very start of a document, so each one is stripped before
    // the answers are put under a single "polls" root. Without that root, a recording with two
    // answers would have two top elements and would not parse.
    QList<QDomElement> found;
    // A recorded poll may hold several <events> answers one after another.
    const QString text = "<polls>" + fixture(name).remove(QRegularExpression("<\\?xml[^>]*\\?>")) + "</polls>";
    // Keeps each parsed document until the process ends, because the elements returned belong to
    // it and are used after this function has returned.
    static QList<QDomDocument> keep;
    QDomDocument document;
    if (!document.setContent(text))
        qFatal("fixture %s does not parse", qPrintable(name));
    keep.append(document);
    // The search goes through all depths, so it finds the events of every answer under the common
    // root, in document order.
    const QDomNodeList all = document.elementsByTagName("event");
    for (int i = 0; i < all.count(); ++i) {
        const QDomElement event = all.at(i).toElement();
        if (event.attribute("type") == type)
            found.append(event);
    }
    return found;
}

TreeItem* rowOf(const TreeItem& parent, int row)
{
    // The rows come back as QStandardItem pointers. The result is null when there is no such row
    // or it is not a TreeItem, and callers dereference it at once, so they must know the row
    // exists.
    return dynamic_cast<TreeItem*>(parent.child(row));
}

// "name" of each row, with "[x]" for a check box, "+" when included, "?"
// for a placeholder, and its rows in parentheses.
QString shape(const TreeItem& item)
{
    // Builds the text depth first: a folder with a box, included, with one placeholder row below
    // it becomes "sub[x]+(?)". Rows on one level are separated by a space.
    QStringList rows;
    for (int i = 0; i < item.rowCount(); ++i) {
        const TreeItem* row = rowOf(item, i);
        // A placeholder is written as "?" whatever its name, because the name depends on how the
        // item was read: a batch event gives a translated please-wait text, where parseFS shows
        // "FOO".
        QString text = row->isPlaceholder() ? "?" : row->getName();
        if (row->data(Qt::CheckStateRole).isValid())
            text += "[x]";
        if (row->isIncluded())
            text += "+";
        if (row->rowCount() > 0)
            text += "(" + shape(*row) + ")";
        rows << text;
    }
    return rows.join(' ');
}

} // namespace

// The tests share no members. Each builds its own items or options and hands them to the parser,
// so what can carry over from one to the next is the fake engine's state and the interface
// language of the application controller.
class GetChildrenParserTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there. Renaming one without the other breaks the pair.
    void theModesDecideRowsBoxesPlaceholdersAndVersions_data();
    void theModesDecideRowsBoxesPlaceholdersAndVersions();
    void itemFieldsAreRead();
    void datesAreWrittenInTheInterfaceLanguage_data();
    void datesAreWrittenInTheInterfaceLanguage();
    void includedUnlessIsIncludedIsZero();
    void aBatchEventGivesItemsWithThePleaseWaitPlaceholder();
    void aRenameAnswerRefillsTheItem();
    void textsWithoutTheirElementChangeNothing();
    void inclusionRowsGiveTheChildrenState_data();
    void inclusionRowsGiveTheChildrenState();
    void inclusionAnswerInChildrenModeFromFirstRow();
    void aTargetsAnswerReplacesTheCurrentTargets();
    void aMailChildListAddsItsFolders();
    void itemKindWords_data();
    void itemKindWords();
};

void GetChildrenParserTest::init()
{
    // Qt Test calls this before each test function, and before each row of a table. Counts of
    // engine calls, as in the batch test, rely on starting from a clean record.
    qx::fake::reset();
}

void GetChildrenParserTest::theModesDecideRowsBoxesPlaceholdersAndVersions_data()
{
    // The two flags work together. Outside list mode rows get boxes and inclusion, and files
    // appear only with withFiles. In list mode files always appear, without boxes or inclusion,
    // and withFiles decides whether a folder with children gets a placeholder.
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("listMode");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QString>("rows");
    // source/: a.txt (no revision on the computer), sub/ (has children).
    QTest::newRow("folders only") << "items_computer.xml" << false << false << "sub[x]+(?)";
    QTest::newRow("list") << "items_computer.xml" << true << false << "a.txt sub";
    QTest::newRow("tree with files") << "items_computer.xml" << false << true << "a.txt[x]+ sub[x]+(?)";
    QTest::newRow("list with files") << "items_computer.xml" << true << true << "a.txt sub(?)";
    // The backup's root folder: a.txt with two revisions, sub/.
    QTest::newRow("backup, folders only") << "items_backup.xml" << false << false << "sub[x]+(?)";
    // This is the one mode of the four that lists revisions. They are real rows that happen to be
    // named "FOO", with boxes of their own although the file above them has none.
    QTest::newRow("backup, list") << "items_backup.xml" << true << false << "a.txt(FOO[x] FOO[x]) sub";
    QTest::newRow("backup, tree with files") << "items_backup.xml" << false << true << "a.txt[x]+ sub[x]+(?)";
    QTest::newRow("backup, list with files") << "items_backup.xml" << true << true << "a.txt sub(?)";
}

void GetChildrenParserTest::theModesDecideRowsBoxesPlaceholdersAndVersions()
{
    QFETCH(QString, document);
    QFETCH(bool, listMode);
    QFETCH(bool, withFiles);
    QFETCH(QString, rows);
    TreeItem parent("parent", true);
    GetChildrenParser::parseFS(&parent, fixture(document), listMode, withFiles);
    QCOMPARE(shape(parent), rows);
    for (int i = 0; i < parent.rowCount(); ++i) {
        const TreeItem* row = rowOf(parent, i);
        // 512 is the code mapItemType gives for file words. The folder row carries it as well, so
        // it does not tell files from folders.
        QCOMPARE(row->getChildItemType(), 512ul);
        QCOMPARE(row->data(Qt::DisplayRole).toString(), row->getName());
        // The standard item's checkable flag follows the mode for the top rows, matching the "[x]"
        // marks in the expected text.
        QCOMPARE(row->isCheckable(), !listMode);
        for (int j = 0; j < row->rowCount(); ++j) {
            const TreeItem* child = rowOf(*row, j);
            // Asks the item rather than comparing names, because revision rows are also called
            // "FOO" and must not be taken for placeholders.
            if (child->isPlaceholder()) {
                QCOMPARE(child->data(Qt::DisplayRole).toString(), QString("FOO"));
                // The qualified call goes past TreeItem's own data() to the text stored in the
                // base class. The two differ on purpose here: "FOO" is what a view is given, "foo"
                // is what is stored.
                QCOMPARE(child->QStandardItem::data(Qt::DisplayRole).toString(), QString("foo"));
            }
        }
    }
}

void GetChildrenParserTest::itemFieldsAreRead()
{
    TreeItem parent("parent", true);
    // List mode without files is needed here, as it is the mode that puts the revisions under a
    // file.
    GetChildrenParser::parseFS(&parent, fixture("items_backup.xml"), true, false);
    QCOMPARE(parent.rowCount(), 2);
    const TreeItem* file = rowOf(parent, 0);
    const TreeItem* folder = rowOf(parent, 1);
    // Ids are in capitals and end with a slash, while the uri checked below keeps the real
    // spelling and has no slash at the end. Only the two ends are compared because the path
    // between them depends on where the recording was made.
    QVERIFY(file->getId().startsWith("SPFS:/") && file->getId().endsWith("/SOURCE/A.TXT/"));
    QVERIFY(file->getIdParent().startsWith("SPFS:/") && file->getIdParent().endsWith("/SOURCE/"));
    QVERIFY(file->getUri().endsWith("/source/a.txt"));
    QVERIFY(file->isFile());
    QVERIFY(!folder->isFile());
    // The answer does not come from the rows: the folder has no rows in this mode yet says it has
    // children, and the file has two revision rows yet says it has none.
    QVERIFY(folder->hasChildren());
    QVERIFY(!file->hasChildren());
    // The last backup's content.
    QCOMPARE(file->getSize(), QString("19 T(QT_BACKUP_BCKP_G_B)"));
    QVERIFY(folder->getSize().isEmpty());
    QVERIFY(!file->getDate().isEmpty());
    // The revisions, newest first: rows named "FOO" holding the revision
    // ids, under the file as their parent item.
    QCOMPARE(file->rowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TreeItem* version = rowOf(*file, i);
        QVERIFY(version->getId().startsWith(file->getId()));
        // A revision id is the file's id followed by exactly 15 more characters.
        QCOMPARE(version->getId().size(), file->getId().size() + 15);
        QCOMPARE(version->getName(), QString("FOO"));
        QCOMPARE(version->parent(), file);
        // The row's name is only "FOO", so the real file name is kept in item data 0.
        QCOMPARE(version->getItemData(0).toString(), QString("a.txt"));
        QCOMPARE(version->getChildItemType(), 512ul);
    }
    // Both ids share the same prefix and length, so this string comparison is decided by the last
    // 15 characters alone, and the greater one must come first.
    QVERIFY(rowOf(*file, 0)->getId() > rowOf(*file, 1)->getId());
}

void GetChildrenParserTest::datesAreWrittenInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("date");
    // Every row describes the same moment, 20110305T140709. Day 5 and month 3 differ, so swapping
    // them would show, and hour 14 tells the 12-hour form (02 with pm) from the 24-hour one.
    QTest::newRow("English") << "EN"
                             << "03/05/2011 - 02:07:09 pm";
    QTest::newRow("French") << "FR"
                            << "05/03/2011 - 14:07:09";
    QTest::newRow("Japanese") << "JP"
                              << "2011/03/05 - 14:07:09";
}

void GetChildrenParserTest::datesAreWrittenInTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, date);
    const auto app = qx::core::AppActionController::getInstance();
    QVERIFY(!app.isNull());
    app->setLanguage(language);
    // One item text is used for both ways in, so a difference between the two dates can only come
    // from the parsing.
    const QString item = "<item><id>HPFS:/A.TXT/</id><name>a.txt</name><leaf>true</leaf><uri>/a.txt</uri>"
                         "<size>1</size><lastModification>20110305T140709</lastModification></item>";
    // Both ways in: a read's event and an answer.
    QDomDocument event;
    QVERIFY(event.setContent("<event type=\"read_item_info\" parentId=\"HPFS:\"><items>" + item +
                             "</items></event>"));
    const QList<TreeItem*> read = GetChildrenParser::parseReadChildren(event.documentElement(), true, false);
    TreeItem answered("parent", true);
    GetChildrenParser::parseFS(&answered, "<items>" + item + "</items>", true, false);
    // Put back before the first check, because a failing QCOMPARE returns from the function at
    // once and would leave the language set for the tests that follow.
    app->setLanguage(QString());
    QCOMPARE(read.size(), 1);
    // parseReadChildren returns items without a parent, so the caller has to free them. The size
    // is checked first, as first() needs a list that is not empty.
    const std::unique_ptr<TreeItem> owned(read.first());
    QCOMPARE(owned->getDate(), date);
    QCOMPARE(answered.rowCount(), 1);
    QCOMPARE(rowOf(answered, 0)->getDate(), date);
}

void GetChildrenParserTest::includedUnlessIsIncludedIsZero()
{
    // The computer seen for choosing sources writes "0" for every folder;
    // the computer being backed up "1" for the folders of the rule.
    TreeItem local("local", true);
    GetChildrenParser::parseFS(&local, fixture("items_local.xml"), false, false);
    // Without this count the loop below would pass on an empty tree.
    QCOMPARE(local.rowCount(), 8);
    for (int i = 0; i < local.rowCount(); ++i)
        QVERIFY2(!rowOf(local, i)->isIncluded(), qPrintable(rowOf(local, i)->getName()));
    TreeItem computer("computer", true);
    GetChildrenParser::parseFS(&computer, fixture("items_computer.xml"), false, true);
    // Files are read too, so row 0 is a.txt and row 1 is the folder sub.
    QVERIFY(rowOf(computer, 1)->isIncluded());

    // Without the element an item counts as included; never in a list.
    QString text = fixture("items_local.xml");
    // The same recording is used with just this element cut out, so the change from excluded to
    // included can only come from its absence.
    text.remove(QRegularExpression("<isIncluded>[^<]*</isIncluded>"));
    TreeItem without("local", true);
    GetChildrenParser::parseFS(&without, text, false, false);
    QCOMPARE(without.rowCount(), 8);
    for (int i = 0; i < without.rowCount(); ++i)
        QVERIFY(rowOf(without, i)->isIncluded());
    TreeItem list("local", true);
    GetChildrenParser::parseFS(&list, text, true, false);
    for (int i = 0; i < list.rowCount(); ++i)
        QVERIFY(!rowOf(list, i)->isIncluded());
}

void GetChildrenParserTest::aBatchEventGivesItemsWithThePleaseWaitPlaceholder()
{
    const QList<QDomElement> batches = events("read_item_events.xml", "read_item_info");
    QCOMPARE(batches.size(), 1);
    // The table leaves out list mode with files. The same event element is read once for each
    // case, which also shows that reading does not use it up.
    struct Case {
        bool listMode, withFiles;
        const char* rows;
    } cases[] = {{false, false, "sub[x]+(?)"}, {false, true, "a.txt[x]+ sub[x]+(?)"}, {true, false, "a.txt sub"}};
    for (const Case& c : cases) {
        const QList<TreeItem*> items = GetChildrenParser::parseReadChildren(batches.first(), c.listMode, c.withFiles);
        // The items come without a parent, and shape() walks the rows of one, so they are first
        // put under a holder.
        TreeItem holder("holder", false);
        for (TreeItem* item : items)
            holder.appendChild(item);
        QCOMPARE(shape(holder), QString(c.rows));
        for (TreeItem* item : items) {
            QCOMPARE(item->text(), item->getName());
            if (item->rowCount() > 0) {
                // In a batch the placeholder's name is the translated text and its id is "FOO".
                QCOMPARE(rowOf(*item, 0)->getName(), QString("T(QT_SYNC_IHM_PLEASE_WAIT_GENERAL)"));
                QCOMPARE(rowOf(*item, 0)->getId(), QString("FOO"));
            }
        }
    }
    // The please-wait text is asked once per batch.
    int asked = 0;
    for (const qx::fake::Call& call : qx::fake::calls("qxAPP_Translate"))
        asked += call.args.at(0) == L"QT_SYNC_IHM_PLEASE_WAIT_GENERAL" ? 1 : 0;
    // Three reads give three requests. The list mode read is counted as well, although it makes no
    // placeholder, so the text is asked before it is known whether it will be needed.
    QCOMPARE(asked, 3);
    // An event without items gives nothing.
    QDomDocument empty;
    empty.setContent(QString("<event type=\"read_item_info\" parentId=\"HPFS:\"/>"));
    QVERIFY(GetChildrenParser::parseReadChildren(empty.documentElement(), false, true).isEmpty());
}

void GetChildrenParserTest::aRenameAnswerRefillsTheItem()
{
    TreeItem item("b.txt", false);
    item.setId("SPFS:/OLD");
    item.setName("b.txt");
    // A null node must leave the item as it is, which covers an answer in which no item element
    // was found.
    GetChildrenParser::parseFSItem(QDomNode(), &item, true, true);
    QCOMPARE(item.getName(), QString("b.txt"));

    QDomDocument answer;
    QVERIFY(answer.setContent(fixture("rename.xml")));
    // The same object is refilled in place: id, name and uri are overwritten. List mode gives no
    // box, and a file gets no placeholder row even though files are on.
    GetChildrenParser::parseFSItem(answer.documentElement().firstChildElement("item"), &item, true, true);
    QCOMPARE(item.getName(), QString("renamed b.txt"));
    QVERIFY(item.getId().startsWith("SPFS:"));
    QVERIFY(item.getUri().endsWith("/renamed b.txt"));
    QVERIFY(item.isFile());
    QCOMPARE(item.rowCount(), 0);
    QVERIFY(!item.data(Qt::CheckStateRole).isValid());

    // Outside list mode the standard item's box is switched on; a file
    // skipped by the modes is left as it was.
    TreeItem folderOnly("kept", false);
    folderOnly.setName("kept");
    // The answer describes a file and this mode takes folders only, so the item is skipped before
    // any field is written.
    GetChildrenParser::parseFSItem(answer.documentElement().firstChildElement("item"), &folderOnly, false, false);
    QCOMPARE(folderOnly.getName(), QString("kept"));
    QVERIFY(!folderOnly.isCheckable());
    TreeItem tree("b", false);
    GetChildrenParser::parseFSItem(answer.documentElement().firstChildElement("item"), &tree, false, true);
    QVERIFY(tree.isCheckable());
    // isCheckable and isCheckableItem are separate answers: after this parse the first is true
    // while the second is false.
    QVERIFY(!tree.isCheckableItem());
}

void GetChildrenParserTest::textsWithoutTheirElementChangeNothing()
{
    // Four ways of having nothing to read: an engine error document, text that is not XML, no text
    // at all, and well-formed XML with another root element.
    for (const QString& text : {fixture("error_read_items.xml"), QString("not xml <"), QString(),
                                QString("<children><id>SPFS:/A</id></children>")}) {
        TreeItem parent("p", true);
        // A new item is not included, so both states are set to something else first. A parser
        // that reset them on a bad text would then be noticed.
        parent.setIncluded(true);
        parent.setChildrenIncluded(TreeItem::CHILDREN_MIXED);
        GetChildrenParser::parseFS(&parent, text, true, true);
        // Both ways of applying the answer are tried, to the item itself and to its rows.
        GetChildrenParser::parseUriInclusionStateFS(&parent, text, false, 0);
        GetChildrenParser::parseUriInclusionStateFS(&parent, text, true, 0);
        QCOMPARE(parent.rowCount(), 0);
        QVERIFY(parent.isIncluded());
        QCOMPARE(parent.hasChildrenIncluded(), TreeItem::CHILDREN_MIXED);
    }
}

void GetChildrenParserTest::inclusionRowsGiveTheChildrenState_data()
{
    QTest::addColumn<QString>("included");
    QTest::addColumn<QString>("childrenIncluded");
    QTest::addColumn<QString>("childrenExcluded");
    QTest::addColumn<int>("state");
    // State 1 is given whenever one of the two children attributes is "true", whatever the item's
    // own state. With neither, an included item gets 2 and an excluded one 0.
    QTest::newRow("included, children included") << "true" << "true" << "false" << 1;
    QTest::newRow("included, both") << "true" << "true" << "true" << 1;
    QTest::newRow("included, children excluded") << "true" << "false" << "true" << 1;
    QTest::newRow("included alone") << "true" << "false" << "false" << 2;
    QTest::newRow("excluded, children included") << "false" << "true" << "false" << 1;
    QTest::newRow("excluded, children excluded") << "false" << "false" << "true" << 1;
    QTest::newRow("nothing") << "false" << "false" << "false" << 0;
    QTest::newRow("no attributes") << "" << "" << "" << 0;
    // Only the exact lower case word counts. "TRUE", "True" and "1" are all read as not true, so
    // the item ends up excluded with state 0.
    QTest::newRow("TRUE is not true") << "TRUE" << "True" << "1" << 0;
}

void GetChildrenParserTest::inclusionRowsGiveTheChildrenState()
{
    QFETCH(QString, included);
    QFETCH(QString, childrenIncluded);
    QFETCH(QString, childrenExcluded);
    QFETCH(int, state);
    QString uri = "<uri";
    // An empty first column stands for a uri element with no attributes at all, which is not the
    // same as attributes with empty values.
    if (!included.isEmpty())
        uri += " included=\"" + included + "\" hasChildrenIncluded=\"" + childrenIncluded +
               "\" hasChildrenExcluded=\"" + childrenExcluded + "\"";
    uri += ">/home/u</uri>";
    TreeItem item("u", true);
    // Starts from the opposite of the expected answer, so the parser has to write the state
    // itself. With no attributes the item starts included and must end excluded.
    item.setIncluded(included != "true");
    GetChildrenParser::parseUriInclusionStateFS(&item, "<?xml version=\"1.0\" ?><uris>" + uri + "</uris>", false, 0);
    QCOMPARE(item.isIncluded(), included == "true");
    QCOMPARE(int(item.hasChildrenIncluded()), state);
}

void GetChildrenParserTest::inclusionAnswerInChildrenModeFromFirstRow()
{
    // The recorded answer for: source, source/sub (excluded), its
    // subfolder deeper (included again), source/a.txt, the folder above
    // the source and the data folder.
    const QString answer = fixture("inclusion.xml");
    // The sign is the item's own inclusion and the digit its children state. source is "+1"
    // because something below it is excluded, sub is "-1" because deeper is included again, and
    // deeper itself is "+2" as nothing below it differs.
    const char* expected[] = {"+1", "-1", "+2", "+2", "-1", "-0"};
    TreeItem parent("p", true);
    parent.appendChild(new TreeItem("untouched", true));
    for (int i = 0; i < 5; ++i)
        parent.appendChild(new TreeItem(QString::number(i), true));
    // The last argument is the row that takes the first answer. Answer 0 goes to row 1 and answer
    // 4 to row 5, while row 0 stays as it was made.
    GetChildrenParser::parseUriInclusionStateFS(&parent, answer, true, 1);
    QCOMPARE(rowOf(parent, 0)->isIncluded(), false);
    QCOMPARE(int(rowOf(parent, 0)->hasChildrenIncluded()), 0);
    // Rows 1 to 5 take the first five answers; the sixth has no row.
    for (int i = 0; i < 5; ++i) {
        const TreeItem* row = rowOf(parent, i + 1);
        QCOMPARE(QString(row->isIncluded() ? "+" : "-") + QString::number(row->hasChildrenIncluded()),
                 QString(expected[i]));
    }
    // The answer left over must be dropped, not turned into a new row.
    QCOMPARE(parent.rowCount(), 6);

    // Not in children mode the item itself takes each answer: the last wins.
    TreeItem item("i", true);
    GetChildrenParser::parseUriInclusionStateFS(&item, answer, false, 0);
    QCOMPARE(QString(item.isIncluded() ? "+" : "-") + QString::number(item.hasChildrenIncluded()),
             QString(expected[5]));
}

void GetChildrenParserTest::aTargetsAnswerReplacesTheCurrentTargets()
{
    using qx::model::BackupOptionsModel;
    using qx::model::SyncRule;
    const QSharedPointer<BackupOptionsModel> options(new BackupOptionsModel);
    // The model gets a rule and a selected location before any targets, as the targets set and
    // read below are those of the rule.
    options->addSyncRule(QSharedPointer<SyncRule>(new SyncRule(qx::model::LOCAL, qx::model::FILE)));
    options->selectSyncRuleLocation(qx::model::LOCAL);
    QDomDocument start;
    start.setContent(QString("<targets><target>/home/u</target></targets>"));
    options->setTargets(start.documentElement().childNodes());
    // Writes each target as a sign and its path. Only include="false" gives "-", and a target
    // without the attribute, like the starting one, counts as included: "+/home/u".
    const auto texts = [&options] {
        QStringList list;
        const QDomNodeList targets = options->getTargets();
        for (int i = 0; i < targets.count(); ++i) {
            const QDomElement target = targets.at(i).toElement();
            list << (target.attribute("include") == "false" ? "-" : "+") + target.text();
        }
        return list;
    };

    // An engine error, and texts without targets, change nothing.
    for (const QString& text : {fixture("error_targets.xml"), QString("<uris/>"), QString("not xml")}) {
        GetChildrenParser::parseIncludeExcludeTargetUriFS(options, text);
        // Checked after every text, so the starting target must survive each of them in turn.
        QCOMPARE(texts(), QStringList({"+/home/u"}));
    }
    // The recorded answer: the source, its subfolder excluded, and that
    // subfolder's own subfolder included again.
    GetChildrenParser::parseIncludeExcludeTargetUriFS(options, fixture("targets_included.xml"));
    const QStringList recorded = texts();
    // Three targets and no "/home/u" among them: the answer replaces the list and does not add to
    // it.
    QCOMPARE(recorded.size(), 3);
    QVERIFY(recorded.at(0).startsWith("+/") && recorded.at(0).endsWith("/source"));
    // The expected paths are built from the first one, with mid(1) taking off its sign, so the
    // test does not depend on the folder the recording was made in.
    QCOMPARE(recorded.at(1), "-" + recorded.at(0).mid(1) + "/sub");
    QCOMPARE(recorded.at(2), "+" + recorded.at(0).mid(1) + "/sub/deeper");
    // An empty target list empties the rule's.
    GetChildrenParser::parseIncludeExcludeTargetUriFS(options, "<?xml version=\"1.0\" ?>\n<targets />\n");
    QCOMPARE(texts(), QStringList());
    // No options: nothing to do.
    GetChildrenParser::parseIncludeExcludeTargetUriFS(QSharedPointer<BackupOptionsModel>(), fixture("targets_included.xml"));
}

void GetChildrenParserTest::aMailChildListAddsItsFolders()
{
    // Two of the four children should give rows. The mail is not a folder, and the last folder
    // names another parent, MAIL:9, than the item being filled.
    const QString list = "<children>"
                         "<child itemtype=\"ITEM_FOLDER\" idParent=\"MAIL:1\" id=\"MAIL:2\" name=\"Inbox\" "
                         "childType=\"ITEM_MAILBOX\"/>"
                         "<child itemtype=\"ITEM_MAIL\" idParent=\"MAIL:1\" id=\"MAIL:3\" name=\"a mail\" "
                         "childType=\"ITEM_MAIL\"/>"
                         "<child itemtype=\"ITEM_FOLDER\" idParent=\"MAIL:1\" id=\"MAIL:4\" name=\"Contacts &amp; co\" "
                         "childType=\"ITEM_CONTACT\"/>"
                         "<child itemtype=\"ITEM_FOLDER\" idParent=\"MAIL:9\" id=\"MAIL:5\" name=\"elsewhere\" "
                         "childType=\"ITEM_NOTES\"/>"
                         "</children>";
    TreeItem item("mail", true);
    item.setId("MAIL:1");
    GetChildrenParser::parseFile(&item, list);
    QCOMPARE(item.rowCount(), 2);
    QCOMPARE(rowOf(item, 0)->getName(), QString("Inbox"));
    // The kind comes from childType, not from itemtype: ITEM_MAILBOX contains ITEM_MAIL and gives
    // 2, where ITEM_FOLDER would have given 8.
    QCOMPARE(rowOf(item, 0)->getChildItemType(), 2ul);
    QCOMPARE(rowOf(item, 1)->text(), QString("Contacts & co"));
    QCOMPARE(rowOf(item, 1)->getId(), QString("MAIL:4"));
    QCOMPARE(rowOf(item, 1)->getIdParent(), QString("MAIL:1"));
    QCOMPARE(rowOf(item, 1)->getChildItemType(), 4ul);
    QVERIFY(!rowOf(item, 1)->isIncluded());
    // The last parent id seen becomes the item's id.
    QCOMPARE(item.getId(), QString("MAIL:9"));

    // A reading error stops the reading; what came before it stays.
    TreeItem broken("mail", true);
    broken.setId("MAIL:1");
    // Cuts the list just before the second child and adds broken markup, so one complete folder
    // comes before the error. Rows are added while reading, not after the whole text has proved
    // well formed.
    GetChildrenParser::parseFile(&broken, list.left(list.indexOf("<child itemtype=\"ITEM_MAIL\"")) + "<child <<");
    QCOMPARE(broken.rowCount(), 1);
    QCOMPARE(broken.getId(), QString("MAIL:1"));
}

void GetChildrenParserTest::itemKindWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<qulonglong>("code");
    QTest::newRow("bookmark") << "ITEM_BOOKMARK" << qulonglong(1024);
    QTest::newRow("calendar") << "ITEM_CALENDAR" << qulonglong(64);
    QTest::newRow("contact") << "ITEM_CONTACT" << qulonglong(4);
    // The word is searched for inside the text, so letters before or after it do not matter.
    QTest::newRow("file inside other letters") << "XITEM_FILEY" << qulonglong(512);
    QTest::newRow("folder") << "ITEM_FOLDER" << qulonglong(8);
    QTest::newRow("mail and more capitals") << "ITEM_MAILBOX" << qulonglong(2);
    QTest::newRow("notes") << "ITEM_NOTES" << qulonglong(32);
    QTest::newRow("post") << "ITEM_POST" << qulonglong(16384);
    QTest::newRow("task") << "ITEM_TASK" << qulonglong(128);
    // The order of the parser's table decides, not the position in the text: ITEM_MAIL comes first
    // here, yet the bookmark code is returned.
    QTest::newRow("first in the table wins") << "ITEM_MAIL_ITEM_BOOKMARK" << qulonglong(1024);
    QTest::newRow("small letters") << "item_file" << qulonglong(0);
    // The whole table word must be present, so a shortened one finds nothing. Words without a
    // match give 0, which is none of the codes above.
    QTest::newRow("note without s") << "ITEM_NOTE" << qulonglong(0);
    QTest::newRow("empty") << "" << qulonglong(0);
}

void GetChildrenParserTest::itemKindWords()
{
    QFETCH(QString, word);
    QFETCH(qulonglong, code);
    // QCOMPARE needs the same type on both sides, and the width of unsigned long differs between
    // platforms, hence the cast to the type of the column.
    QCOMPARE(qulonglong(qx::parser::mapItemType(word)), code);
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included here,
// after the class definition.
QX_TEST_CLASS(GetChildrenParserTest)
#include "GetChildrenParserTest.moc"
