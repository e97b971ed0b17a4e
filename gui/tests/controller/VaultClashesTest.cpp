// The free names and the restore's placement of staged items
// (controller/VaultClashes) on real folders: the names tried in order, what
// counts as a clash, and that a placement never deletes, never follows a
// link at the target and never renames over what it must not.
#include "support/QxTest.h"

#include "controller/VaultClashes.h"
#include "engine/EngineTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace clashes = qx::controller::clashes;

namespace vaultclashestest {
using qx::test::readFile;
using qx::test::writeFile;
} // namespace vaultclashestest

// Tests the naming and placement calls by their results alone. freeName is run over two tables of
// names and learns which names are taken through a predicate, so it needs no disk. The other tests
// write a staged tree and a target beside it under their own QTemporaryDir, make the call, then
// read the files back. Reading back matters because place can return false and still have placed
// part of the tree. No state passes from one test to another.
class VaultClashesTest : public QObject {
    Q_OBJECT

  private slots:
    void freeNames_data();
    void freeNames();
    void freeNamesFit_data();
    void freeNamesFit();
    void clashesAreDifferentFilesOnly();
    void placementNeverDeletesNorFollowsALink();
    void placeAsRefusesATakenName();
};

void VaultClashesTest::freeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("free");
    // The answer starts at (2) even with nothing taken: the caller asks because the plain name is
    // in use, and that name itself is not tried.
    QTest::newRow("a file") << "notes.txt" << true << QStringList() << "notes (2).txt";
    QTest::newRow("past a taken (2)")
        << "notes.txt" << true << QStringList({"notes (2).txt"}) << "notes (3).txt";
    // Only the part after the last dot counts as the extension, so the number lands between
    // "photos.tar" and ".gz".
    QTest::newRow("the last dot") << "photos.tar.gz" << true << QStringList() << "photos.tar (2).gz";
    QTest::newRow("a leading dot is no extension") << ".profile" << true << QStringList() << ".profile (2)";
    QTest::newRow("no extension") << "README" << true << QStringList() << "README (2)";
    // The same dot would split a file's name; with isFile false the number goes after the whole
    // name, and (2) being taken leads to (3).
    QTest::newRow("a folder keeps its dots")
        << "my.docs" << false << QStringList({"my.docs (2)"}) << "my.docs (3)";
}

// Names near the longest a file system and the vault take (255 bytes of
// UTF-8): the free name fits, its stem cut at a character's end.
void VaultClashesTest::freeNamesFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("free");
    const QString a(251, 'a');
    QTest::newRow("short") << "notes.txt" << true << QStringList() << "notes (2).txt";
    // The suffix " (2)" and ".txt" take 4 bytes each, which leaves 255 - 8 = 247 bytes for the
    // stem.
    QTest::newRow("exactly 255 bytes") << a + ".txt" << true << QStringList() << a.left(247) + " (2).txt";
    // 250 + 4 = 254 bytes fit as they are, so nothing may be cut.
    QTest::newRow("254 bytes with (2)")
        << QString(250, 'b') << true << QStringList() << QString(250, 'b') + " (2)";
    // The taken names carry the stem already cut to 247, because those are the candidates that
    // freeName hands to the predicate.
    QStringList twoToNine;
    for (int n = 2; n <= 9; ++n)
        twoToNine << a.left(247) + QString(" (%1).txt").arg(n);
    // " (10)" is 5 bytes long, so the stem must be cut again, to 255 - 5 - 4 = 246. A stem cut
    // once for all numbers would give 256 bytes here.
    QTest::newRow("(10) takes one more byte") << a + ".txt" << true << twoToNine << a.left(246) + " (10).txt";
    // 125 characters of 2 bytes, "x" and ".txt" make 255 bytes. Of the 247 left for the stem, 123
    // characters use 246; a 124th would need 248, so the result is 254 bytes long.
    const QString acute(125, QChar(0xE9));
    QTest::newRow("two-byte characters at the cut")
        << acute + "x.txt" << true << QStringList() << acute.left(123) + " (2).txt";
    // 62 characters of 4 bytes, "abc" and ".txt" make 255 bytes. 61 of them use 244 of the 247
    // bytes for the stem, and 62 would need 248. Each is two QChar units, hence left(61 * 2) in
    // the expected name.
    QString faces;
    for (int i = 0; i < 62; ++i)
        faces += QString::fromUcs4(U"\U0001F600");
    QTest::newRow("four-byte characters at the cut")
        << faces + "abc.txt" << true << QStringList() << faces.left(61 * 2) + " (2).txt";
    // Each "e" with its combining accent is 1 + 2 bytes, so the name is 245 + 6 + 4 = 255 bytes.
    // Of the 247 bytes for the stem, a bare "e" would fit at 246 but its accent would not, so both
    // go and 245 letters stay.
    const QString accented = QString(245, 'a') + QString("e\u0301e\u0301");
    QTest::newRow("a letter and its accent kept together")
        << accented + ".txt" << true << QStringList() << QString(245, 'a') + " (2).txt";
    QTest::newRow("no extension, a folder")
        << QString(255, 'd') << false << QStringList() << QString(251, 'd') + " (2)";
    // 6 + 246 + 3 = 255 bytes. The shorter ".gz" leaves 255 - 4 - 3 = 248 for the stem, whose own
    // dots are plain characters.
    const QString dots = "a.b.c." + QString(246, 'd');
    QTest::newRow("many dots") << dots + ".gz" << true << QStringList() << dots.left(248) + " (2).gz";
    // The extension with its dot is 253 bytes, and " (2)" would bring that to 257 before any stem.
    // It is therefore given up as an extension: the whole name is cut to 251 bytes and the number
    // goes last.
    const QString longExtension = "a." + QString(252, 'e');
    QTest::newRow("an extension near 255 bytes")
        << longExtension << true << QStringList() << longExtension.left(251) + " (2)";
}

void VaultClashesTest::freeNamesFit()
{
    QFETCH(QString, name);
    QFETCH(bool, isFile);
    QFETCH(QStringList, taken);
    QFETCH(QString, free);
    // Guards the table itself: a row whose input is already too long would test something else.
    // Bytes are counted, not QChar units.
    QVERIFY(name.toUtf8().size() <= 255);
    const QString found =
        clashes::freeName(name, isFile, [&](const QString& n) { return taken.contains(n); });
    QCOMPARE(found, free);
    QVERIFY2(found.toUtf8().size() <= 255, qPrintable(QString::number(found.toUtf8().size())));
}

void VaultClashesTest::freeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, isFile);
    QFETCH(QStringList, taken);
    QFETCH(QString, free);
    QCOMPARE(clashes::freeName(name, isFile, [&](const QString& n) { return taken.contains(n); }), free);
}

void VaultClashesTest::clashesAreDifferentFilesOnly()
{
    using namespace vaultclashestest;
    QTemporaryDir dir;
    const QString staged = dir.path() + "/staged/docs";
    const QString target = dir.path() + "/mine/docs";
    QVERIFY(writeFile(staged + "/same.txt", "same"));
    QVERIFY(writeFile(target + "/same.txt", "same"));
    QVERIFY(writeFile(staged + "/size.txt", "longer"));
    QVERIFY(writeFile(target + "/size.txt", "short"));
    // Both files are 4 bytes long and differ in the last one, so comparing sizes alone would miss
    // this clash.
    QVERIFY(writeFile(staged + "/bytes.txt", "abcd"));
    QVERIFY(writeFile(target + "/bytes.txt", "abce"));
    QVERIFY(writeFile(staged + "/new.txt", "new"));
    // A folder against a file of the same name is one clash, reported at the folder; "a" inside it
    // is not listed. The next pair is the reverse case, a file against a folder.
    QVERIFY(writeFile(staged + "/folder here/a", "a"));
    QVERIFY(writeFile(target + "/folder here", "a file"));
    QVERIFY(writeFile(staged + "/file here", "f"));
    QVERIFY(QDir().mkpath(target + "/file here"));
    // same.txt has equal contents and new.txt has no counterpart, so neither is listed. The paths
    // begin with the given prefix and come in name order, not in the order written above.
    QCOMPARE(clashes::clashes(staged, target, "docs"),
             QStringList({"docs/bytes.txt", "docs/file here", "docs/folder here", "docs/size.txt"}));
    // A target that does not exist clashes with nothing.
    QCOMPARE(clashes::clashes(staged, dir.path() + "/nothing", "docs"), QStringList());
}

void VaultClashesTest::placementNeverDeletesNorFollowsALink()
{
    using namespace vaultclashestest;
    QTemporaryDir dir;
    const QString staged = dir.path() + "/staged/docs";
    const QString target = dir.path() + "/mine/docs";
    const QString elsewhere = dir.path() + "/elsewhere";
    QVERIFY(writeFile(staged + "/c.txt", "vault c"));
    QVERIFY(writeFile(staged + "/linked.txt", "vault"));
    QVERIFY(writeFile(staged + "/file here", "vault"));
    QVERIFY(writeFile(staged + "/inner/d.txt", "vault d"));
    QVERIFY(writeFile(target + "/c.txt", "my c"));
    QVERIFY(writeFile(target + "/mine.txt", "mine"));
    QVERIFY(writeFile(target + "/file here/kept.txt", "kept"));
    QVERIFY(writeFile(elsewhere + "/secret.txt", "elsewhere"));
    // The link sits in the target under the name of a staged file, and points outside the target,
    // so a write through it would show up in secret.txt.
    QCOMPARE(::symlink(QFile::encodeName(elsewhere + "/secret.txt").constData(),
                       QFile::encodeName(target + "/linked.txt").constData()),
             0);
    // Without Replace the different file stays the user's.
    QVERIFY(!clashes::place(staged, target, false));
    QCOMPARE(readFile(target + "/c.txt"), QByteArray("my c"));
    // The false result does not mean that nothing happened: files without an obstacle are placed
    // although c.txt was refused.
    QCOMPARE(readFile(target + "/inner/d.txt"), QByteArray("vault d"));
    // With it the file is written over; the link, the folder in a file's
    // place and the user's own file stay as they were.
    QVERIFY(!clashes::place(staged, target, true));
    QCOMPARE(qx::test::filesAndContentsBelow(dir.path() + "/mine"),
             QStringList({"docs/c.txt=vault c", "docs/file here/kept.txt=kept", "docs/inner/d.txt=vault d",
                          "docs/linked.txt=elsewhere", "docs/mine.txt=mine"}));
    // The listing reads linked.txt through the link, so a plain copy with the same contents would
    // look the same there. This check tells the two apart.
    QVERIFY(QFileInfo(target + "/linked.txt").isSymLink());
    QCOMPARE(readFile(elsewhere + "/secret.txt"), QByteArray("elsewhere"));
}

void VaultClashesTest::placeAsRefusesATakenName()
{
    using namespace vaultclashestest;
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.path() + "/staged/a.txt", "vault"));
    QVERIFY(writeFile(dir.path() + "/a (2).txt", "mine"));
    // The taken name is refused although nothing else stands in the way; the staged file must
    // survive this, since the next call places it.
    QVERIFY(!clashes::placeAs(dir.path() + "/staged/a.txt", dir.path() + "/a (2).txt"));
    QCOMPARE(readFile(dir.path() + "/a (2).txt"), QByteArray("mine"));
    QVERIFY(clashes::placeAs(dir.path() + "/staged/a.txt", dir.path() + "/a (3).txt"));
    QCOMPARE(readFile(dir.path() + "/a (3).txt"), QByteArray("vault"));
    // The item is moved, not copied: nothing is left at its staged place.
    QVERIFY(!QFileInfo::exists(dir.path() + "/staged/a.txt"));
}

QX_TEST_CLASS(VaultClashesTest)
#include "VaultClashesTest.moc"
