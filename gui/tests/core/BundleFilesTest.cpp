// The executable inside a bundle and the branding record at the end of an
// executable file.
#include "support/QxTest.h"

#include "core/PathTool.h"
#include "core/RuntimeInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using qx::core::PathTool;
using qx::core::RuntimeInfo;

namespace {

// Creates missing parent folders, so callers can name a path deep inside a bundle. A short write
// counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A file that cannot be opened reads as empty, just like an empty file, so compare the result with
// content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 255-byte record block holding `text`.
QByteArray block(const QByteArray& text)
{
    // The text, a zero byte, then '$' up to 255 bytes: "B=ABC;R=7" takes 9 + 1 and gets 245 fill
    // bytes. The text may have at most 254 bytes.
    QByteArray out = text;
    out.append('\0');
    out.append(QByteArray(255 - out.size(), '$'));
    return out;
}

} // namespace

class BundleFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void executableInsideTheBundle();
    void theProgramOfTheBuiltBundle();
    void programChoice_data();
    void programChoice();
    void bundleWithoutExecutable_data();
    void bundleWithoutExecutable();
    void recordRoundTrip();
    void longRecordIsCut();
    void patchRefusesAnExistingTargetOrMissingSource();
    void readRecords_data();
    void readRecords();

  private:
    QTemporaryDir* root_ = nullptr;
};

// Qt Test calls init and cleanup around every test function and every data row, so each row starts
// in an empty folder. The rows reuse names such as "Tool.app", and files left by one row would
// change the result of the next.
void BundleFilesTest::init()
{
    root_ = new QTemporaryDir;
    QVERIFY(root_->isValid());
}

// Deleting the QTemporaryDir also removes the folder with its files.
void BundleFilesTest::cleanup()
{
    delete root_;
}

void BundleFilesTest::executableInsideTheBundle()
{
    const QString macos = root_->path() + "/Tool.app/Contents/MacOS";
    QVERIFY(QDir().mkpath(macos + "/aFolder")); // folders carry the execute bit too
    QVERIFY(writeFile(macos + "/README", "text"));
    QVERIFY(writeFile(macos + "/Tool", "#!/bin/sh\n", true));
    const QFileInfo found = PathTool::getExecutableFile(QFileInfo(root_->path() + "/Tool.app"));
    QCOMPARE(found.absoluteFilePath(), macos + "/Tool");
}

void BundleFilesTest::theProgramOfTheBuiltBundle()
{
    // The engine lies beside the program with the execute bit, and sorts
    // first.
    const QString macos = QString(QX_BUNDLE_DIR) + "/Contents/MacOS";
    // Checks the premise first: if the library lacked the execute bit, the comparison below would
    // not show that libraries are passed over.
    QVERIFY2(QFileInfo(macos + "/libqxBackup.so").isExecutable(), qPrintable(macos));
    QCOMPARE(PathTool::getExecutableFile(QFileInfo(QX_BUNDLE_DIR)).absoluteFilePath(), macos + "/MorvaneBackup");
}

void BundleFilesTest::programChoice_data()
{
    // The executable files made in Contents/MacOS of "Tool.app".
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found"); // empty: the bundle itself
    // "Another" sorts before "Tool", so taking the first name would give the wrong file.
    QTest::newRow("the bundle's name first") << QStringList({"Another", "Tool", "aaa"}) << "Tool";
    // "Helper" is created second but sorts first, so the order of names decides, not that of
    // creation.
    QTest::newRow("else the first program") << QStringList({"zeta", "Helper"}) << "Helper";
    // Covers both forms of library name, ending in ".so" and with a version after it.
    QTest::newRow("libraries are no programs") << QStringList({"libqxBackup.so", "libz.so.1.2", "Run"}) << "Run";
    QTest::newRow("only a library") << QStringList({"libqxBackup.so"}) << "";
    // ".so" counts only as a whole part of the name; here it merely begins ".solver".
    QTest::newRow("a name with .so inside") << QStringList({"a.solver"}) << "a.solver";
}

void BundleFilesTest::programChoice()
{
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    const QString bundle = root_->path() + "/Tool.app";
    const QString macos = bundle + "/Contents/MacOS";
    // All files get the same content and the execute bit, so only their names can decide. The
    // literal is split because "\x7fE" would take the E as a further hex digit.
    for (const QString& file : files)
        QVERIFY(writeFile(macos + "/" + file, "\x7f" "ELF", true));
    const QString expected = found.isEmpty() ? bundle : macos + "/" + found;
    QCOMPARE(PathTool::getExecutableFile(QFileInfo(bundle)).absoluteFilePath(), expected);
}

void BundleFilesTest::bundleWithoutExecutable_data()
{
    QTest::addColumn<QString>("file"); // the one file made, relative to the bundle
    // writeFile makes only the folders on the given path, so this row has no Contents at all and
    // the next one has Contents without MacOS.
    QTest::newRow("no Contents") << "Other/MacOS/Tool";
    QTest::newRow("no MacOS") << "Contents/Resources/Tool";
    QTest::newRow("nothing executable") << "Contents/MacOS/README";
}

void BundleFilesTest::bundleWithoutExecutable()
{
    QFETCH(QString, file);
    const QString bundle = root_->path() + "/Tool.app";
    // README is the one file made without the execute bit; in the other rows the file is
    // executable but lies in the wrong place.
    QVERIFY(writeFile(bundle + "/" + file, "x", !file.endsWith("README")));
    QCOMPARE(PathTool::getExecutableFile(QFileInfo(bundle)).absoluteFilePath(), bundle);
}

void BundleFilesTest::recordRoundTrip()
{
    const QByteArray program(1000, 'P');
    QVERIFY(writeFile(root_->path() + "/source", program));
    RuntimeInfo writer;
    writer.setBranding("ABC");
    writer.setR("7");
    QVERIFY(writer.patchExecutable(root_->path() + "/source", root_->path() + "/target"));
    const QByteArray patched = readFile(root_->path() + "/target");
    // Together with the comparison of the record below, this holds RESERVED_SIZE_ to 255.
    QCOMPARE(patched.size(), 1000 + RuntimeInfo::RESERVED_SIZE_);
    QCOMPARE(patched.left(1000), program);
    QCOMPARE(patched.mid(1000), block("B=ABC;R=7"));
    // Patching works on a copy; the source must stay as it was.
    QCOMPARE(readFile(root_->path() + "/source"), program);

    RuntimeInfo reader;
    QVERIFY(reader.readBrandingInfo(root_->path() + "/target"));
    QCOMPARE(reader.getBranding(), QString("ABC"));
    QCOMPARE(reader.getR(), QString("7"));
}

void BundleFilesTest::longRecordIsCut()
{
    QVERIFY(writeFile(root_->path() + "/source", "P"));
    RuntimeInfo writer;
    writer.setBranding("B");
    writer.setR(QString(300, 'r'));
    QVERIFY(writer.patchExecutable(root_->path() + "/source", root_->path() + "/target"));
    // Skips the single byte of the source program, leaving just the record.
    const QByteArray record = readFile(root_->path() + "/target").mid(1);
    QCOMPARE(record.size(), 255);
    QCOMPARE(record.at(254), '\0'); // 254 characters, then the zero byte
    RuntimeInfo reader;
    QVERIFY(reader.readBrandingInfo(root_->path() + "/target"));
    // "B=B;R=" takes 6 of the 254 characters, so 248 of the 300 remain and the cut falls on the
    // end of the last value.
    QCOMPARE(reader.getR(), QString(254 - 6, 'r'));
}

void BundleFilesTest::patchRefusesAnExistingTargetOrMissingSource()
{
    QVERIFY(writeFile(root_->path() + "/source", "P"));
    QVERIFY(writeFile(root_->path() + "/target", "keep"));
    RuntimeInfo writer;
    QVERIFY(!writer.patchExecutable(root_->path() + "/source", root_->path() + "/target"));
    QCOMPARE(readFile(root_->path() + "/target"), QByteArray("keep"));
    // The failed call must not leave an empty or partial target behind either.
    QVERIFY(!writer.patchExecutable(root_->path() + "/missing", root_->path() + "/other"));
    QVERIFY(!QFileInfo::exists(root_->path() + "/other"));
}

void BundleFilesTest::readRecords_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("branding");
    QTest::addColumn<QString>("r");
    // The 50 bytes in front show that the record is found from the end of the file.
    QTest::newRow("two parts") << QByteArray(50, 'x') + block("B=ABC;R=7") << true << "ABC" << "7";
    // Empty values are valid and replace the old ones, unlike a refused record, which leaves "old"
    // in place.
    QTest::newRow("empty parts") << block("B=;R=") << true << "" << "";
    QTest::newRow("three parts refused") << block("B=ABC;R=7;X=1") << false << "old" << "old";
    QTest::newRow("one part refused") << block("B=ABC") << false << "old" << "old";
    // Only 8 bytes in all. The zero byte is appended separately because the constructor from a C
    // string stops at the first zero.
    QTest::newRow("file shorter than a record") << QByteArray("B=S;R=2") + '\0' << true << "S" << "2";
    QTest::newRow("missing file") << QByteArray() << false << "old" << "old";
}

void BundleFilesTest::readRecords()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, read);
    QFETCH(QString, branding);
    QFETCH(QString, r);
    const QString path = root_->path() + "/program";
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    RuntimeInfo info;
    // Preset values reveal whether a refused read touched the fields.
    info.setBranding("old");
    info.setR("old");
    QCOMPARE(info.readBrandingInfo(path), read);
    QCOMPARE(info.getBranding(), branding);
    QCOMPARE(info.getR(), r);
}

QX_TEST_CLASS(BundleFilesTest)
#include "BundleFilesTest.moc"
