// The vault's drag payload of item ids: any letter and any id come back as
// they went, a second list replaces the first, and the ids survive the X
// clipboard from one program to another (two children on a virtual X
// server).
#include "support/QxTest.h"

#include "core/QxMimeData.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using qx::core::QxMimeData;

namespace {

// The last id is empty on purpose. Joined by line feeds, the list then ends in one, so losing the
// empty id on the way changes the text that is compared. The double underscore checks that such a
// pair inside an id does not split it.
const QStringList kClipboardIds = {QString::fromUtf8("SPFS:/ΦΩΤΟΓΡΑΦΙΕΣ/καλοκαίρι.jpg"),
                                   QString::fromUtf8("SPFS:/書類/報告書__最終.pdf"), "SPFS:/A__B/", ""};

// Reads the clipboard and writes the ids found, one JSON array, to its
// standard output.
int clipboardReader(int, char**)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasFormat(QxMimeData::IDS_MIME_TYPE)) {
        std::fprintf(stderr, "reader: no id list on the clipboard\n");
        return 3;
    }
    const QStringList ids = QxMimeData::idsOf(*data);
    // The ids go out as UTF-8, one per line, the same join the writer applies to its own list
    // before comparing.
    std::fputs(ids.join(QLatin1Char('\n')).toUtf8().constData(), stdout);
    return 0;
}

// Puts the ids (and the items' files) on the clipboard, then has a second
// program read them while this one serves the clipboard.
int clipboardWriter(int, char**)
{
    // The clipboard takes ownership in setMimeData, so the object must not be deleted here.
    QxMimeData* data = new QxMimeData;
    data->setUrls({QUrl::fromLocalFile("/tmp/restore/photo.jpg")});
    data->setIds(kClipboardIds);
    QGuiApplication::clipboard()->setMimeData(data);
    if (!QGuiApplication::clipboard()->ownsClipboard()) {
        std::fprintf(stderr, "writer: the clipboard was not taken\n");
        return 3;
    }
    QProcess reader;
    reader.setProcessEnvironment(qx::test::childEnvironment("clipboardReader"));
    // On X the program that owns the clipboard hands over the data when another asks for it.
    // Blocking in waitForFinished would leave the reader without an answer; the event loop keeps
    // this side serving until the reader ends or 60 seconds pass.
    QEventLoop loop;
    QObject::connect(&reader, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    reader.start(QCoreApplication::applicationFilePath(), QStringList());
    loop.exec();
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(5000);
        std::fprintf(stderr, "writer: the reader did not end\n");
        return 3;
    }
    // Passed on so that the reader's own message reaches the test, which sees this program's
    // output and not the reader's.
    std::fputs(reader.readAllStandardError().constData(), stderr);
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return 4;
    const QString read = QString::fromUtf8(reader.readAllStandardOutput());
    if (read != kClipboardIds.join(QLatin1Char('\n'))) {
        std::fprintf(stderr, "writer: read back %s\n", read.toUtf8().constData());
        return 5;
    }
    return 0;
}

} // namespace

QX_TEST_CHILD(clipboardReader, clipboardReader)
QX_TEST_CHILD(clipboardWriter, clipboardWriter)

class QxMimeDataTest : public QObject {
    Q_OBJECT

  private slots:
    void idsComeBackAsTheyWent_data();
    void idsComeBackAsTheyWent();
    void aSecondListReplacesTheFirst();
    void aPayloadWithoutIdsHasNone();
    void idsCrossTheXClipboard();
};

void QxMimeDataTest::idsComeBackAsTheyWent_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("two ids") << QStringList({"SPFS:/A/", "SPFS:/B.TXT"});
    QTest::newRow("greek") << QStringList({QString::fromUtf8("SPFS:/ΈΓΓΡΑΦΑ/σημειώσεις.txt")});
    QTest::newRow("japanese") << QStringList({QString::fromUtf8("SPFS:/写真/夏休み.png"), "SPFS:/X"});
    // A pair of underscores is legal in a name, so it must not act as a separator:
    // "SPFS:/MY__FOLDER/" has to stay one id.
    QTest::newRow("double underscore inside") << QStringList({"SPFS:/MY__FOLDER/", "SPFS:/__/"});
    QTest::newRow("empty id") << QStringList({"", "SPFS:/"});
    QTest::newRow("quotes and backslashes") << QStringList({"SPFS:/\"q\"\\b/"});
    // No ids at all must remain distinct from the one empty id of the row above.
    QTest::newRow("empty list") << QStringList();
}

void QxMimeDataTest::idsComeBackAsTheyWent()
{
    QFETCH(QStringList, ids);
    QxMimeData data;
    QVERIFY(!data.hasIds());
    data.setIds(ids);
    // True for the empty list as well: hasIds tells whether a list was set, not whether it has
    // entries.
    QVERIFY(data.hasIds());
    QCOMPARE(data.ids(), ids);
    QVERIFY(data.formats().contains("text/id-list"));
}

void QxMimeDataTest::aSecondListReplacesTheFirst()
{
    QxMimeData data;
    data.setIds({"SPFS:/A/", "SPFS:/B/"});
    data.setIds({"SPFS:/C/"});
    QCOMPARE(data.ids(), QStringList({"SPFS:/C/"}));
    QCOMPARE(data.formats().count("text/id-list"), 1);
}

void QxMimeDataTest::aPayloadWithoutIdsHasNone()
{
    QxMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    QVERIFY(!data.hasIds());
    QVERIFY(data.ids().isEmpty());
    // Id data that is not a list of texts gives no ids.
    for (const QByteArray& bad : {QByteArray("A__B"), QByteArray("{\"a\":1}"), QByteArray("[1,2]")}) {
        data.setData(QxMimeData::IDS_MIME_TYPE, bad);
        QVERIFY(data.hasIds());
        QVERIFY2(data.ids().isEmpty(), bad.constData());
    }
}

void QxMimeDataTest::idsCrossTheXClipboard()
{
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb.isEmpty())
        QSKIP("xvfb-run is missing (scripts/setup installs it)");
    QProcessEnvironment environment = qx::test::childEnvironment("clipboardWriter");
    // Both lines are needed to keep the writer on the virtual X server: the platform is forced to
    // X11, and a Wayland session of the desktop is hidden from it.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("WAYLAND_DISPLAY");
    QProcess writer;
    writer.setProcessEnvironment(environment);
    // xvfb-run starts this same test program again, in the writer's role. With -a it looks for a
    // free display number, so runs side by side do not collide.
    writer.start(xvfb, {"-a", "-s", "-screen 0 640x480x24 -nolisten tcp", QCoreApplication::applicationFilePath()});
    QVERIFY(writer.waitForStarted(10000));
    // Longer than the writer's own 60 seconds plus its 5 for ending the reader, so that a stuck
    // reader is reported by the writer's message before this limit cuts in.
    const bool ended = writer.waitForFinished(90000);
    if (!ended) {
        writer.kill();
        writer.waitForFinished(5000);
    }
    QVERIFY2(ended, "the clipboard programs did not end");
    QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
             writer.readAllStandardError().constData());
}

QX_TEST_CLASS(QxMimeDataTest)
#include "QxMimeDataTest.moc"
