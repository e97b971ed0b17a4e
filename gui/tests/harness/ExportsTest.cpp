// The fake engine stands in for the real library only while both export the
// same functions: the fake exports exactly the three families the public
// header declares, and nothing the real library exports of those families
// is missing from it.
#include "support/QxTest.h"

#include "fakeengine/FakeEngine.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

const QRegularExpression kFamilyName("^(qxBackup_|qxBackupDesktop_|qxAPP_)[A-Za-z0-9_]+$");

// The names of the three families that the library defines, by `nm -D`.
QSet<QString> exportsOf(const QString& library)
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", library});
    if (!nm.waitForFinished(60000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0)
        return {"<nm failed on " + library + ">"};
    QSet<QString> names;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n')) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (fields.size() == 3 && fields[1] == "T" && kFamilyName.match(fields[2]).hasMatch())
            names.insert(fields[2]);
    }
    return names;
}

// The names of the three families declared in the header.
QSet<QString> declaredIn(const QString& header)
{
    QFile file(header);
    if (!file.open(QIODevice::ReadOnly))
        return {"<cannot read " + header + ">"};
    const QRegularExpression declaration("^QX_EXPORT\\b[^(]*?\\b((?:qxBackup_|qxBackupDesktop_|qxAPP_)\\w+)\\s*\\(");
    QSet<QString> names;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        const QRegularExpressionMatch match = declaration.match(line);
        if (match.hasMatch())
            names.insert(match.captured(1));
    }
    return names;
}

QString listed(QSet<QString> names)
{
    QStringList sorted = names.values();
    sorted.sort();
    return sorted.join(' ');
}

} // namespace

class ExportsTest : public QObject {
    Q_OBJECT

  private slots:
    void theFakeExportsWhatTheHeaderDeclares();
    void theRealLibraryExportsNothingTheFakeLacks();
};

void ExportsTest::theFakeExportsWhatTheHeaderDeclares()
{
    const QSet<QString> declared = declaredIn(QX_ENGINE_HEADER);
    const QSet<QString> fake = exportsOf(QX_FAKE_ENGINE_FILE);
    QVERIFY(declared.size() > 100);
    QCOMPARE(listed(fake - declared), QString());
    QCOMPARE(listed(declared - fake), QString());
    // The control side knows the same list.
    QSet<QString> controlled;
    for (const std::string& name : qx::fake::exportedNames())
        controlled.insert(QString::fromStdString(name));
    QCOMPARE(listed(controlled - fake) + listed(fake - controlled), QString());
}

void ExportsTest::theRealLibraryExportsNothingTheFakeLacks()
{
    const QSet<QString> real = exportsOf(QX_ENGINE_FILE);
    const QSet<QString> fake = exportsOf(QX_FAKE_ENGINE_FILE);
    QVERIFY(!real.isEmpty());
    QCOMPARE(listed(real - fake), QString());
    // What the engine does not export yet is reported, not failed: the fake
    // runs ahead of the engine while the engine's families are being built.
    if (real != fake)
        qInfo("the real library does not export yet: %d of %d functions", int((fake - real).size()), int(fake.size()));
}

QX_TEST_CLASS(ExportsTest)
#include "ExportsTest.moc"
