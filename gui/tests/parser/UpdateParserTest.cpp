// The engine's update events read into the update download model's signals,
// and the volume path of a logical-volume event.
#include "support/QxTest.h"

#include "model/DownloadUpdateModel.h"
#include "parser/AppEventsParser.h"
#include "parser/UpdateParser.h"

#include <QTest>

using qx::model::DownloadUpdateModel;
using qx::parser::AppEventsParser;
using qx::parser::UpdateParser;

namespace {

// Rows come both with and without this prefix, so the parsers are held to reading an event either
// way.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

// Every signal of the model, one line each, in the order emitted.
QStringList signalsOf(const QString& event)
{
    // Declared first, so it is destroyed last: the lambdas below write to it by reference.
    QStringList seen;
    const QSharedPointer<DownloadUpdateModel> model(new DownloadUpdateModel);
    // Ties the connections to this call. Locals are destroyed in reverse order, so context goes
    // first and drops every connection while the model and the list are still alive.
    QObject context;
    QObject::connect(model.data(), &DownloadUpdateModel::signal_downloadProgress, &context,
                     [&](ulong size, ulong downloaded, int percent, ulong rate, ulong timeLeft) {
                         // Fixed field order: size, downloaded, percent, rate, time left. The
                         // expected strings in the data rows must follow it.
                         seen << QString("progress %1 %2 %3 %4 %5")
                                     .arg(size)
                                     .arg(downloaded)
                                     .arg(percent)
                                     .arg(rate)
                                     .arg(timeLeft);
                     });
    QObject::connect(model.data(), &DownloadUpdateModel::signal_updateAvailableToDownload, &context,
                     [&] { seen << "available"; });
    // The path follows a space even when it is empty, so a signal without a path still leaves a
    // line, "install " with its trailing space.
    QObject::connect(model.data(), &DownloadUpdateModel::signal_proposeInstall, &context,
                     [&](const QString& path) { seen << "install " + path; });
    QObject::connect(model.data(), &DownloadUpdateModel::signal_noUpdateAvailable, &context,
                     [&] { seen << "none"; });
    QObject::connect(model.data(), &DownloadUpdateModel::signal_downloadDone, &context,
                     [&](const QString& path) { seen << "done " + path; });
    QObject::connect(model.data(), &DownloadUpdateModel::signal_downloadError, &context,
                     [&](const QString& error) { seen << "error " + error; });
    QObject::connect(model.data(), &DownloadUpdateModel::signal_updateConnectionFailed, &context,
                     [&] { seen << "connection failed"; });
    QObject::connect(model.data(), &DownloadUpdateModel::signal_downloadStart, &context,
                     [&] { seen << "start"; });
    // Model and context live in the same thread, so a signal emitted during parse runs its lambda
    // at once. The list needs no event loop before it is returned.
    UpdateParser::parse(model, event);
    return seen;
}

// The children are put in as they are, without escaping, so callers pass ready XML.
QString info(const QString& children)
{
    return QString(kDeclaration) + "<event type=\"update_download_info\">" + children + "</event>";
}

} // namespace

class UpdateParserTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test pairs a test with its rows by name: updateEvents runs once for each row of
    // updateEvents_data. Renaming one slot without the other breaks the pair.
    void updateEvents_data();
    void updateEvents();
    void volumePath_data();
    void volumePath();
};

void UpdateParserTest::updateEvents_data()
{
    // Column names and types must match the QFETCH calls in updateEvents.
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("expected");

    // Size, downloaded, rate and time left are all above 4294967295. A 32-bit step on the way
    // would show at once: 4294967297 would come out as 1.
    QTest::newRow("progress over 4 GiB")
        << info("<size>6442450944</size><downloaded>4294967297</downloaded><percent>66</percent>"
                "<rate>5368709120</rate><timeleft>4294967296</timeleft>")
        << QStringList{"progress 6442450944 4294967297 66 5368709120 4294967296"};
    // A missing element counts as 0 and does not hold back the signal.
    QTest::newRow("progress without rate") << info("<size>100</size><downloaded>40</downloaded><percent>40</percent>"
                                                   "<timeleft>3</timeleft>")
                                           << QStringList{"progress 100 40 40 0 3"};
    // "12a" is refused whole rather than read as 12, and -5 gives 0 instead of wrapping to a huge
    // unsigned value. Spaces around 7 are dropped, the second rate replaces the first, and the
    // missing time left is 0.
    QTest::newRow("progress: no number, negative, spaces, repeated")
        << info("<size>12a</size><downloaded>-5</downloaded><percent> 7 </percent><rate>1</rate><rate>2</rate>")
        << QStringList{"progress 0 0 7 2 0"};
    // Line breaks and indents before the root and between the children must not be taken for
    // elements or values.
    QTest::newRow("progress: a line break after the declaration")
        << QString(kDeclaration) + "\n\n<event type=\"update_download_info\">\n  <size>10</size>\n"
                                   "  <downloaded>5</downloaded>\n</event>\n"
        << QStringList{"progress 10 5 0 0 0"};
    // The root has to be found even when it is not the first node of the document.
    QTest::newRow("progress: a comment before the root")
        << "<!-- engine --><event type=\"update_download_info\"><size>1</size></event>"
        << QStringList{"progress 1 0 0 0 0"};
    QTest::newRow("proposes a download") << QString(kDeclaration) + "<event type=\"update_proposedownload\"/>"
                                         << QStringList{"available"};
    // With two filepath elements the last one wins, as with the repeated rate above.
    QTest::newRow("proposes to install")
        << QString(kDeclaration) +
               "<event type=\"update_proposeinstall\"><filepath>/tmp/u/a</filepath>"
               "<filepath>/tmp/u/Morvane Backup.app</filepath></event>"
        << QStringList{"install /tmp/u/Morvane Backup.app"};
    // A missing path still proposes the install, with an empty string, so a receiver of the signal
    // has to expect one.
    QTest::newRow("proposes to install, no path") << "<event type=\"update_proposeinstall\"/>"
                                                  << QStringList{"install "};
    QTest::newRow("no update") << QString(kDeclaration) + "\n<event type=\"update_noupdate\" />\n"
                               << QStringList{"none"};
    QTest::newRow("download ended")
        << "<event type=\"update_download_end\"><filepath>/tmp/q/MorvaneBackup.app</filepath></event>"
        << QStringList{"done /tmp/q/MorvaneBackup.app"};
    // The entity is decoded: the signal carries a plain ampersand.
    QTest::newRow("download failed")
        << "<event type=\"update_download_error\"><error>disk &amp; full</error></event>"
        << QStringList{"error disk & full"};
    // This text alone turns a check error into a signal, and the signal does not carry the text.
    // The next row has the same type with other words and expects silence.
    QTest::newRow("check error: no connection")
        << "<event type=\"update_check_error\"><error>Can't connect to update server</error></event>"
        << QStringList{"connection failed"};
    QTest::newRow("check error: another one")
        << "<event type=\"update_check_error\"><error>Bad answer from update server</error></event>"
        << QStringList{};
    QTest::newRow("connection error") << "<event type=\"update_connectionerror\"/>" << QStringList{};
    QTest::newRow("contact support") << "<event type=\"update_contactsupport\"/>" << QStringList{};
    // The type is a leading part of update_check_error, so a match on the beginning only would be
    // caught here.
    QTest::newRow("another update type") << "<event type=\"update_check\"/>" << QStringList{};
    // Types are compared with their case.
    QTest::newRow("type differs in case") << "<event type=\"Update_NoUpdate\"/>" << QStringList{};
    QTest::newRow("no type") << "<event/>" << QStringList{};
    // The bare text equals a known type, yet without an event element it must give nothing.
    QTest::newRow("not XML") << "update_noupdate" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void UpdateParserTest::updateEvents()
{
    QFETCH(QString, event);
    QFETCH(QStringList, expected);
    // Compares the whole list, so an extra, repeated or misplaced signal fails a row just as a
    // missing one does. An empty list demands that none of the connected signals came.
    QCOMPARE(signalsOf(event), expected);
}

void UpdateParserTest::volumePath_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("path");
    // Holds three things at once: the declaration, a line break before the root, and an entity in
    // the attribute that must come back decoded.
    QTest::newRow("as the engine sends it")
        << QString(kDeclaration) + "\n<event type=\"logical_volume_added\" path=\"/media/u/KEY &amp; CO\" />"
        << "/media/u/KEY & CO";
    // Both sides go through fromUtf8, so the comparison is between the same Unicode characters.
    QTest::newRow("wide path") << QString::fromUtf8("<event type=\"logical_volume_removed\" path=\"/media/ü/日\"/>")
                               << QString::fromUtf8("/media/ü/日");
    QTest::newRow("no path") << "<event type=\"logical_volume_added\"/>" << "";
    // A path attribute is not enough: the root must be an event, or the result is empty.
    QTest::newRow("another root") << "<volume path=\"/media/u/KEY\"/>" << "";
    QTest::newRow("not XML") << "path=/media/u/KEY" << "";
}

void UpdateParserTest::volumePath()
{
    QFETCH(QString, event);
    QFETCH(QString, path);
    // QString treats null and empty as equal, so either passes the rows that expect no path.
    QCOMPARE(AppEventsParser::parseLogicalVolumeEvent(event), path);
}

QX_TEST_CLASS(UpdateParserTest)
#include "UpdateParserTest.moc"
