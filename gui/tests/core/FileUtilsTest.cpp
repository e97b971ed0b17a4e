// File families, their icons, and short sizes with translated units (the fake
// engine answers a key's text as "T(key)").
#include "support/QxTest.h"

#include "core/FileUtils.h"
#include "fakeengine/FakeEngine.h"

#include <QImage>
#include <QTest>

using qx::core::EFileType;
using qx::core::FileUtils;

namespace {

// Checks how FileUtils sorts names into families by extension, which icon a family shows, and how
// a byte count becomes a short size with its unit. Each _data() slot fills a table, and the slot
// of the same name runs once per row. imageOf() renders an icon at 32 by 32 and converts it to
// ARGB32, so that pictures can be compared pixel by pixel without their storage formats getting in
// the way. init() resets the fake engine before each test, so the translation calls counted at the
// end belong to that test alone.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class FileUtilsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { qx::fake::reset(); }

    void extensionLists();
    void everyListedExtensionIsItsFamily();
    void families_data();
    void families();
    void extensions_data();
    void extensions();
    void iconsOfTheFamilies();
    void formattedSizes_data();
    void formattedSizes();
    void sizesWithUnits_data();
    void sizesWithUnits();
    void anEmptySizeAsksNoText();
};

void FileUtilsTest::extensionLists()
{
    // The sizes pin the lists: an extension added or removed has to be matched here.
    QCOMPARE(FileUtils::TEXT_DOC.size(), 20);
    QCOMPARE(FileUtils::SPREADSHEETS.size(), 11);
    QCOMPARE(FileUtils::PRESENTATION.size(), 14);
    QCOMPARE(FileUtils::VIDEO.size(), 12);
    QCOMPARE(FileUtils::PHOTOS.size(), 15);
    QCOMPARE(FileUtils::MUSIC.size(), 14);
    QCOMPARE(FileUtils::ARCHIVE.size(), 13);
    QCOMPARE(FileUtils::TEXT_DOC.first(), QString("doc"));
    QCOMPARE(FileUtils::TEXT_DOC.last(), QString("text"));
    QCOMPARE(FileUtils::ARCHIVE.first(), QString("Gzip"));
    QCOMPARE(FileUtils::ARCHIVE.at(1), QString("Tar"));
    // The list spells these entries "Gzip" and "Tar", so a match has to ignore case in the entry
    // as well as in the argument.
    QVERIFY(FileUtils::hasExt("GZIP", FileUtils::ARCHIVE));
    QVERIFY(FileUtils::hasExt("tar", FileUtils::ARCHIVE));
    // The start of an entry is not enough; the whole extension must match.
    QVERIFY(!FileUtils::hasExt("ta", FileUtils::ARCHIVE));
    QVERIFY(!FileUtils::hasExt("", FileUtils::ARCHIVE));
}

void FileUtilsTest::everyListedExtensionIsItsFamily()
{
    // The position in this array is the expected EFileType value, from 0 for text documents to 6
    // for archives, so the order must follow the enum. An extension in two lists would fail for
    // one of them, since getExtType() gives a single family.
    const QStringList* lists[] = {&FileUtils::TEXT_DOC, &FileUtils::SPREADSHEETS, &FileUtils::PRESENTATION,
                                  &FileUtils::VIDEO,    &FileUtils::PHOTOS,       &FileUtils::MUSIC,
                                  &FileUtils::ARCHIVE};
    for (int type = 0; type < 7; ++type) {
        for (const QString& ext : *lists[type]) {
            QCOMPARE(int(FileUtils::getExtType("/some/folder/name." + ext)), type);
            // The second form has no folder and an upper-case extension, so neither a path nor the
            // case may matter.
            QCOMPARE(int(FileUtils::getExtType("NAME." + ext.toUpper())), type);
        }
    }
}

void FileUtilsTest::families_data()
{
    QTest::addColumn<QString>("name");
    // 0 to 6 are the families in the order of the array above; 8 is the answer for a name that
    // fits none of them.
    QTest::addColumn<int>("type");
    QTest::newRow("upper-case pdf") << "Report.PDF" << 0;
    QTest::newRow("xlsx") << "budget.XlSx" << 1;
    QTest::newRow("ppsx") << "deck.ppsx" << 2;
    QTest::newRow("mp4") << "movie.mp4" << 3;
    QTest::newRow("jpeg") << "/home/u/pic.JPEG" << 4;
    QTest::newRow("upper-case ra") << "song.RA" << 5;
    QTest::newRow("TAR") << "archive.TAR" << 6;
    QTest::newRow("gzip") << "backup.gzip" << 6;
    QTest::newRow("last dot counts") << "photos.tar.gz" << 6;
    QTest::newRow("no dot") << "notes" << 8;
    QTest::newRow("nothing after the dot") << "file." << 8;
    QTest::newRow("unknown extension") << "data.bin" << 8;
    // The dot belongs to a folder, so the file itself has no extension.
    QTest::newRow("dot in a folder only") << "/a/b.doc/readme" << 8;
    QTest::newRow("empty") << "" << 8;
}

void FileUtilsTest::families()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QCOMPARE(int(FileUtils::getExtType(name)), type);
}

void FileUtilsTest::extensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::newRow("simple") << "a.txt" << "txt";
    QTest::newRow("two dots") << "photos.tar.gz" << "gz";
    // The extension comes back as written; ignoring case is left to the comparison with the lists.
    QTest::newRow("path") << "/x.y/z.Doc" << "Doc";
    // Only the part after the last slash is searched; otherwise the folder's dot would give "y/z".
    QTest::newRow("no dot") << "/x.y/z" << "";
    QTest::newRow("trailing dot") << "file." << "";
    // A leading dot counts like any other, so the rest of a hidden file's name is its extension.
    QTest::newRow("hidden file") << ".profile" << "profile";
}

void FileUtilsTest::extensions()
{
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QCOMPARE(FileUtils::getExt(name), ext);
}

void FileUtilsTest::iconsOfTheFamilies()
{
    // Indexed by EFileType value: 6, the archives, and 8 share the unknown picture, and 7 is the
    // folder, which has no extension list.
    const char* const files[] = {"document", "spread", "presentation", "video",     "picture",
                                 "music",    "unknown", "folder_blu",  "unknown"};
    for (int type = 0; type <= 8; ++type) {
        const QImage expected =
            QImage(QString(":/res/images/%1.png").arg(files[type])).convertToFormat(QImage::Format_ARGB32);
        // A missing resource would load as a null image; stopping here keeps two empty pictures
        // from passing as equal.
        QVERIFY2(!expected.isNull(), files[type]);
        QVERIFY2(expected.hasAlphaChannel(), files[type]);
        const QImage icon = imageOf(FileUtils::getIconFromFileType(EFileType(type)));
        // A picture larger than 32 by 32 would come back shrunk and fail here, ahead of the pixel
        // comparison.
        QCOMPARE(icon.size(), expected.size());
        QVERIFY2(icon == expected, files[type]);
    }
    // Archives share the unknown icon; the families do not share theirs.
    QVERIFY(imageOf(FileUtils::getIconFromFileType(qx::core::ARCHIVE_TYPE)) ==
            imageOf(FileUtils::getIconFromFileType(qx::core::UNKNOWN_TYPE)));
    QVERIFY(imageOf(FileUtils::getIconFromFileType(qx::core::TEXT_DOC_TYPE)) !=
            imageOf(FileUtils::getIconFromFileType(qx::core::MUSIC_TYPE)));
    // A value outside the enum falls back to the unknown icon.
    QVERIFY(imageOf(FileUtils::getIconFromFileType(EFileType(42))) ==
            imageOf(FileUtils::getIconFromFileType(qx::core::UNKNOWN_TYPE)));
    // Despite its name, the function takes a file name or path, not a bare extension.
    QVERIFY(imageOf(FileUtils::getIconFromFileExtension("a/b/Report.PDF")) ==
            imageOf(FileUtils::getIconFromFileType(qx::core::TEXT_DOC_TYPE)));
    QVERIFY(imageOf(FileUtils::getIconFromFileExtension("notes")) ==
            imageOf(FileUtils::getIconFromFileType(qx::core::UNKNOWN_TYPE)));
}

void FileUtilsTest::formattedSizes_data()
{
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("text");
    // The unit counts steps of 1024: 0 for bytes, 1 for KB, 2 for MB, 3 for GB. Bytes stay whole,
    // larger units get one decimal.
    QTest::addColumn<int>("unit");
    QTest::newRow("512") << "512" << "512" << 0;
    QTest::newRow("1023") << "1023" << "1023" << 0;
    QTest::newRow("1024") << "1024" << "1.0" << 1;
    QTest::newRow("1536") << "1536" << "1.5" << 1;
    // The unit is chosen before rounding: 1048575 is below 1048576, so it stays in KB, and
    // 1023.999 then rounds to 1024.0.
    QTest::newRow("just under a megabyte") << "1048575" << "1024.0" << 1;
    QTest::newRow("a megabyte") << "1048576" << "1.0" << 2;
    QTest::newRow("2.5 MB") << "2621440" << "2.5" << 2;
    QTest::newRow("a gigabyte") << "1073741824" << "1.0" << 3;
    // GB is the largest unit, so the number grows instead: 3298534883328 / 1073741824 = 3072.
    QTest::newRow("3 TB in GB") << "3298534883328" << "3072.0" << 3;
    // Text that is no number is handed back unchanged, as if it were bytes.
    QTest::newRow("not a number") << "abc" << "abc" << 0;
    QTest::newRow("empty") << "" << "" << 0;
}

void FileUtilsTest::formattedSizes()
{
    QFETCH(QString, bytes);
    QFETCH(QString, text);
    QFETCH(int, unit);
    const QPair<QString, int> size = FileUtils::getFormattedFileSize(bytes);
    QCOMPARE(size.first, text);
    QCOMPARE(size.second, unit);
}

void FileUtilsTest::sizesWithUnits_data()
{
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<bool>("withSpace");
    QTest::addColumn<QString>("text");
    QTest::newRow("512") << "512" << false << "512T(QT_BACKUP_BCKP_G_B)";
    QTest::newRow("512 spaced") << "512" << true << "512 T(QT_BACKUP_BCKP_G_B)";
    QTest::newRow("1024") << "1024" << false << "1.0T(QT_BACKUP_BCKP_G_KB)";
    QTest::newRow("1536 spaced") << "1536" << true << "1.5 T(QT_BACKUP_BCKP_G_KB)";
    QTest::newRow("2048") << "2048" << false << "2.0T(QT_BACKUP_BCKP_G_KB)";
    QTest::newRow("1048575 spaced") << "1048575" << true << "1024.0 T(QT_BACKUP_BCKP_G_KB)";
    QTest::newRow("1048576") << "1048576" << false << "1.0T(QT_BACKUP_BCKP_G_MB)";
    QTest::newRow("1 GiB spaced") << "1073741824" << true << "1.0 T(QT_BACKUP_BCKP_G_GB)";
    QTest::newRow("1 GiB") << "1073741824" << false << "1.0T(QT_BACKUP_BCKP_G_GB)";
    // Text that is no number has unit 0 and so still gets the byte unit after it.
    QTest::newRow("abc spaced") << "abc" << true << "abc T(QT_BACKUP_BCKP_G_B)";
    QTest::newRow("abc") << "abc" << false << "abcT(QT_BACKUP_BCKP_G_B)";
    // An empty size gives neither unit nor space, even when a space is asked for.
    QTest::newRow("empty spaced") << "" << true << "";
    QTest::newRow("empty") << "" << false << "";
}

void FileUtilsTest::sizesWithUnits()
{
    QFETCH(QString, bytes);
    QFETCH(bool, withSpace);
    QFETCH(QString, text);
    QCOMPARE(FileUtils::getConvertedSizeWithUnit(bytes, withSpace), text);
}

void FileUtilsTest::anEmptySizeAsksNoText()
{
    // The result is ignored; what counts is that the engine was not asked for a text.
    FileUtils::getConvertedSizeWithUnit("", true);
    QVERIFY(qx::fake::calls("qxAPP_Translate").empty());
    FileUtils::getConvertedSizeWithUnit("2048", true);
    const std::vector<qx::fake::Call> asked = qx::fake::calls("qxAPP_Translate");
    // Only the unit in use is translated: 2048 bytes are 2.0 KB, so just the KB key is looked up.
    QCOMPARE(int(asked.size()), 1);
    QVERIFY(asked[0].args == std::vector<std::wstring>{L"QT_BACKUP_BCKP_G_KB"});
}

QX_TEST_CLASS(FileUtilsTest)
#include "FileUtilsTest.moc"
