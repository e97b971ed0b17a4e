// Request kinds and results: engine answers and error documents read as
// results, event names mapped to their fixed kinds.
#include "support/QxTest.h"

#include "core/BackupActionController.h"
#include "core/RequestResult.h"

#include <QDomDocument>
#include <QTest>

using qx::core::BackupActionController;
using qx::core::RequestResult;
using namespace qx::core;

// Receivers compare kinds by number: the numbers never move.
static_assert(REQ_ENGINE_ERROR == 0 && REQ_ENGINE_STARTED == 1 && REQ_CREATE_PROFILE == 5, "kinds");
// These checks run at compile time, so a kind inserted into the middle of the list or given
// another number stops the build here instead of silently shifting what receivers compare against.
static_assert(REQ_DELETE_PROFILE_END == 6 && REQ_DELETE_PROFILE_ERROR == 7 && REQ_PROFILE_LOADED == 8, "kinds");
static_assert(REQ_LIST_PROFILES == 9 && REQ_ENGINE_NEED_UPDATE == 10 && REQ_PRESYNC_BEGIN == 24, "kinds");
static_assert(REQ_PRESYNC_END == 25 && REQ_PRESYNC_INFO == 26 && REQ_SYNC_BEGIN == 27 && REQ_SYNC_ITEM == 28, "kinds");
static_assert(REQ_SYNC_END == 29 && REQ_READ_ITEM_BEGIN == 30 && REQ_READ_ITEM_INFO == 31, "kinds");
static_assert(REQ_READ_ITEM_END == 32 && REQ_READ_ITEM_ERROR == 33 && REQ_SIZE_ESTIMATE == 34, "kinds");
static_assert(REQ_SIZE_END == 35 && REQ_CREATE_ONLINE_ACCOUNT_BEGIN == 36 && REQ_CREATE_ONLINE_ACCOUNT_END == 37,
              "kinds");
static_assert(REQ_ONLINE_SET_CREDENTIAL_BEGIN == 38 && REQ_ONLINE_SET_CREDENTIAL_END == 39, "kinds");
static_assert(REQ_ONLINE_PRE_SYNC_BEGIN == 40 && REQ_ONLINE_PRE_SYNC_INFO == 41 && REQ_ONLINE_PRE_SYNC_END == 42,
              "kinds");
static_assert(REQ_ONLINE_BACKUP_BEGIN == 43 && REQ_ONLINE_BACKUP_INFO == 44 && REQ_ONLINE_BACKUP_END == 45, "kinds");
static_assert(REQ_ONLINE_BACKUP_ERROR == 46 && REQ_ONLINE_BACKUP_ITEM == 47 && REQ_ONLINE_SPACE == 48, "kinds");
static_assert(REQ_ONLINE_VAULT_END == 49 && REQ_INTERNET_CONNECTION_STATUS == 50 && REQ_WRONG_PASSWORD == 51,
              "kinds");
static_assert(REQ_COPY_BEGIN == 52 && REQ_COPY_END == 53 && REQ_FS_EVENT == 54 && REQ_COPY_INFO == 55, "kinds");
static_assert(REQ_PROFILE_LAST_BACKUP_SUMMARY == 56 && REQ_PROFILE_LAST_BACKUP_DATE == 57, "kinds");
static_assert(REQ_UNPLUGGED_DEVICE == 58 && REQ_REPLUGGED_DEVICE == 59 && REQ_MIGRATION_BEGIN == 60, "kinds");
// The sequence has a gap: 61 is followed by 63, and no name is tied to 62 in these checks.
static_assert(REQ_MIGRATION_END == 61 && REQ_LOGOFF_BEGIN == 63 && REQ_LOGOFF_END == 64, "kinds");
static_assert(REQ_OPTIONS_FILE_MISSING == 65 && REQ_SCAN_DEVICE_END == 66 && REQ_IMPORT_PATH_INCORRECT == 67,
              "kinds");
static_assert(REQ_IMPORT_PROFILE_NAME_EXISTS == 68 && REQ_DELETE_BEGIN == 69 && REQ_DELETE_END == 70, "kinds");
// The numbers jump from 71 to 82 here. The explicit checks on both sides of the jump keep the
// later kinds from sliding down to close it.
static_assert(REQ_SYS_EVENT == 71 && REQ_ONLINE_DROP_BEGIN == 82 && REQ_ONLINE_DROP_ITEM == 83, "kinds");
// REQ_UNKNOWN is the kind that names without a mapping get; the last rows of mapsEventNames_data
// expect its number, 85.
static_assert(REQ_ONLINE_DROP_END == 84 && REQ_UNKNOWN == 85, "kinds");

namespace {

// "error|code|criticity|message" of a result.
QString describe(const RequestResult& result)
{
    // One arg() call with all four texts fills the places in a single pass, so a "%1" inside a
    // message would stay as it is. The message comes last, so a bar in it cannot shift the other
    // three fields. Comparing the joined text shows every field at once when a row fails.
    return QString("%1|%2|%3|%4")
        .arg(result.isError() ? "error" : "ok", result.getCode(), result.getCriticity(), result.getMessage());
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row,
// so adding a case means adding a row. The expected texts are in the form that describe() builds.
class RequestResultTest : public QObject {
    Q_OBJECT

  private slots:
    void defaultIsSuccess();
    void fromValueKeepsItsValues();
    void readsAnswerTexts_data();
    void readsAnswerTexts();
    void readsElements_data();
    void readsElements();
    void anErrorElementJoinsItsTextNodes();
    void mapsEventNames_data();
    void mapsEventNames();
};

void RequestResultTest::defaultIsSuccess()
{
    // The code of a success is the text "0", not an empty one, and the message is empty, which is
    // why the expected text ends in a bar.
    QCOMPARE(describe(RequestResult()), QString("ok|0|SUCCESS|"));
}

void RequestResultTest::fromValueKeepsItsValues()
{
    // Code, criticity and message go in as text and must come back unchanged; the last argument
    // alone makes the result an error.
    QCOMPARE(describe(RequestResult::fromValue("65", "FATAL", "QT_BCK_ERROR_LOADING_DLL", true)),
             QString("error|65|FATAL|QT_BCK_ERROR_LOADING_DLL"));
    // A copy is a value of its own.
    RequestResult copy = RequestResult::fromValue("1", "ERROR", "m", true);
    // The copy is taken before the source is overwritten. If both shared state that assignment
    // changes, kept would read "ok|0|SUCCESS|" below.
    const RequestResult kept = copy;
    copy = RequestResult();
    QCOMPARE(describe(kept), QString("error|1|ERROR|m"));
}

void RequestResultTest::readsAnswerTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The declaration ends in a newline, so rows that use it also check that the root element may
    // start on a later line.
    const QString decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
    // An answer without any content counts as success, and so does one made of blanks only.
    QTest::newRow("empty") << "" << "ok|0|SUCCESS|";
    QTest::newRow("blanks") << " \n\t" << "ok|0|SUCCESS|";
    QTest::newRow("plain true") << "true" << "ok|0|SUCCESS|";
    QTest::newRow("plain SUCCESS") << "SUCCESS" << "ok|0|SUCCESS|";
    // A bare word is not interpreted: even FAILED gives success, because failure is read from
    // elements only.
    QTest::newRow("plain FAILED word") << "FAILED" << "ok|0|SUCCESS|";
    QTest::newRow("error document") << decl + "<error code=\"1\" criticity=\"ERROR\">Can't list profiles</error>\n"
                                    << "error|1|ERROR|Can't list profiles";
    // The engine's message and the context it appends to a pending error,
    // as two text nodes.
    QTest::newRow("split text") << "<error code=\"1\" criticity=\"ERROR\">Cant get Events<!-- --> from GetEvents</error>"
                                << "error|1|ERROR|Cant get Events from GetEvents";
    // A CDATA section is a node of its own, so reading only the first text node would give "a" and
    // lose " from B".
    QTest::newRow("split by CDATA") << "<error code=\"3\" criticity=\"FATAL\">a<![CDATA[ from B]]></error>"
                                    << "error|3|FATAL|a from B";
    // Missing attributes have their own defaults: code 0 and criticity FATAL. Code 0 therefore
    // appears in errors as well as in successes, and only isError() tells them apart.
    QTest::newRow("no attributes") << "<error>gone</error>" << "error|0|FATAL|gone";
    QTest::newRow("empty error") << "<error/>" << "error|0|FATAL|";
    // XML allows a declaration only at the very start of a document, and here one stands inside
    // the wrapper. The wrapper therefore has to be gone before the rest is parsed as a document.
    // The blanks around it must not matter either.
    QTest::newRow("as_xml wrapped")
        << "  <as_xml version=\"1\">\n" + decl + "<error code=\"7\" criticity=\"ERROR\">x</error>\n</as_xml>\n "
        << "error|7|ERROR|x";
    // The opening tag of the wrapper may carry attributes and line breaks, so it cannot be matched
    // as a fixed text or within a single line.
    QTest::newRow("as_xml tag broken over lines")
        << "<as_xml\n  a=\"1\"\n  b=\"2\"><error code=\"7\" criticity=\"ERROR\">x</error></as_xml>"
        << "error|7|ERROR|x";
    // Wrappers are removed as long as there are some; what remains here is the plain word "true",
    // a success.
    QTest::newRow("two wrappers") << "<as_xml><as_xml a=\"b\">true</as_xml></as_xml>" << "ok|0|SUCCESS|";
    // Nothing is salvaged from a document that does not parse: the code is 0 although the text
    // says 1, and the message is a fixed one.
    QTest::newRow("malformed error") << "<error code=\"1\">unclosed" << "error|0|FATAL|Wrong formatted XML";
    // Text that cannot be parsed is an error when it contains something like the start of an error
    // tag; "<errors" is enough. The next row, equally malformed but without it, gives success.
    QTest::newRow("error word in text") << "no <errors here" << "error|0|FATAL|Wrong formatted XML";
    QTest::newRow("malformed status") << "<r><status>FAILED</r>" << "ok|0|SUCCESS|";
    // An error read from a status keeps the criticity SUCCESS, since only errorCode and
    // errorMessage are taken over. Code that judges by criticity would take this failure for a
    // success, so isError() is the one to ask.
    QTest::newRow("status FAILED")
        << "<event><status>FAILED</status><errorCode>769</errorCode><errorMessage>quota</errorMessage></event>"
        << "error|769|SUCCESS|quota";
    // Without an errorCode element the code is empty, not "0" as in an error document without
    // attributes.
    QTest::newRow("status FAILED without details") << "<event><status>FAILED</status></event>" << "error||SUCCESS|";
    // The word is compared with its letter case, so "failed" is no failure, even with an errorCode
    // beside it.
    QTest::newRow("status failed lower case")
        << "<event><status>failed</status><errorCode>1</errorCode></event>" << "ok|0|SUCCESS|";
    QTest::newRow("status SUCCESS") << "<event><status>SUCCESS</status></event>" << "ok|0|SUCCESS|";
    // Read as a status answer, never as an error document.
    QTest::newRow("status beside error")
        << "<event><status>OK</status><error code=\"1\">x</error></event>" << "ok|0|SUCCESS|";
    // In the text form the status must be a child of the root. The element form differs:
    // readsElements_data has a row in which the status element itself is passed and does count.
    QTest::newRow("status is the root") << "<status>FAILED</status>" << "ok|0|SUCCESS|";
    // An error element counts only as the root of the document, not as a child of another root.
    QTest::newRow("other root holding error") << "<engine><error code=\"1\">x</error></engine>" << "ok|0|SUCCESS|";
    // The FAILED status lies two levels below the root, and only a direct child of the root is
    // considered. The failure of a single event thus does not turn the whole answer into an error.
    QTest::newRow("events holding a FAILED status")
        << decl + "<events>\n    <event type=\"create_online_account_end_event\">\n        <status>FAILED</status>\n"
                  "        <errorCode>8</errorCode>\n    </event>\n</events>\n"
        << "ok|0|SUCCESS|";
    QTest::newRow("events holding an error")
        << "<events><event type=\"exception\"><error code=\"30\">x</error></event></events>" << "ok|0|SUCCESS|";
}

void RequestResultTest::readsAnswerTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // This calls the overload that takes text, with its unwrapping and its handling of malformed
    // input; readsElements covers the overload that takes an element already parsed.
    QCOMPARE(describe(RequestResult::fromXml(text)), expected);
}

void RequestResultTest::readsElements_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("expected");
    QTest::newRow("error") << "<error code=\"2\" criticity=\"ERROR\">m</error>" << "error|2|ERROR|m";
    QTest::newRow("error without attributes") << "<error>m</error>" << "error|0|FATAL|m";
    // The status word shares its element with child elements. The text of the whole element would
    // be "FAILED8taken", so comparing all of it with FAILED would miss the failure.
    QTest::newRow("failed status")
        << "<status>FAILED<errorCode>8</errorCode><errorMessage>taken</errorMessage></status>"
        << "error|8|SUCCESS|taken";
    QTest::newRow("status of another word") << "<status>SUCCESS</status>" << "ok|0|SUCCESS|";
    QTest::newRow("status failed lower case") << "<status>failed</status>" << "ok|0|SUCCESS|";
    QTest::newRow("other element") << "<event type=\"x\"/>" << "ok|0|SUCCESS|";
}

void RequestResultTest::readsElements()
{
    QFETCH(QString, document);
    QFETCH(QString, expected);
    QDomDocument dom;
    QVERIFY(dom.setContent(document));
    QCOMPARE(describe(RequestResult::fromXml(dom.documentElement())), expected);
    // Both readers must agree on every row; a change to one of them that is not made in the other
    // fails here.
    QCOMPARE(describe(RequestResult::fromErrorCode(dom.documentElement())), expected);
}

void RequestResultTest::anErrorElementJoinsItsTextNodes()
{
    QDomDocument dom;
    // The element is built by hand because a parser would merge neighbouring text into one node.
    // Two calls to createTextNode keep the nodes apart with nothing between them, a case that the
    // parsed rows cannot produce.
    QDomElement error = dom.createElement("error");
    error.setAttribute("code", "1");
    error.setAttribute("criticity", "ERROR");
    error.appendChild(dom.createTextNode("Can't launch"));
    error.appendChild(dom.createTextNode(" from StartSync"));
    dom.appendChild(error);
    QCOMPARE(describe(RequestResult::fromXml(error)), QString("error|1|ERROR|Can't launch from StartSync"));
    // A null element, which is what a failed lookup in a DOM tree returns, reads as success and
    // must not be mistaken for an error without attributes.
    QCOMPARE(describe(RequestResult::fromXml(QDomElement())), QString("ok|0|SUCCESS|"));
}

void RequestResultTest::mapsEventNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    // The numbers are written out instead of using the enumerators, so the table stays an
    // independent check. Two names may share a kind: deleteprofile_end and cleanup_end both give
    // 6. The ending "_event" belongs to some names and not to others, so "logoff_begin_event" is
    // 63 while "logoff_begin" is unknown.
    const QList<QPair<const char*, int>> names = {
        {"engine_started", 1},
        {"deleteprofile_end", 6},
        {"cleanup_end", 6},
        {"deleteprofile_error", 7},
        {"profile_loaded", 8},
        {"engine_need_update", 10},
        {"presync_begin", 24},
        {"presync_end", 25},
        {"presync_info", 26},
        {"sync_begin", 27},
        {"sync_item", 28},
        {"sync_end", 29},
        {"read_item_begin", 30},
        {"read_item_info", 31},
        {"read_item_end", 32},
        {"read_item_error", 33},
        {"size_estimate", 34},
        {"size_end", 35},
        {"create_online_account_begin_event", 36},
        {"create_online_account_end_event", 37},
        {"online_set_credential_begin_event", 38},
        {"online_set_credential_end_event", 39},
        {"online_pre_sync_begin", 40},
        {"online_pre_sync_info", 41},
        {"online_pre_sync_end", 42},
        {"online_backup_begin", 43},
        {"online_backup_info", 44},
        {"online_backup_end", 45},
        {"online_backup_error", 46},
        {"online_backup_item_event", 47},
        {"online_space", 48},
        {"online_vault_end", 49},
        {"internet_connection_status", 50},
        {"wrong_password", 51},
        {"copy_begin", 52},
        {"copy_end", 53},
        {"fs_event", 54},
        {"copy_info", 55},
        {"profile_last_backup_summary", 56},
        {"profile_last_backup_date", 57},
        {"unplugged_device", 58},
        {"replugged_device", 59},
        {"migration_begin", 60},
        {"migration_end", 61},
        {"logoff_begin_event", 63},
        {"logoff_end_event", 64},
        {"Options_File_Missing", 65},
        {"scan_device_end", 66},
        {"import_path_incorrect", 67},
        {"import_profile_name_exists", 68},
        {"delete_begin", 69},
        {"delete_end", 70},
        {"sys_event", 71},
        {"online_drop_begin", 82},
        {"online_drop_item_event", 83},
        {"online_drop_end", 84},
        // Exact and case-sensitive; everything else is unknown.
        {"", 85},
        {"SYNC_ITEM", 85},
        {"Sync_item", 85},
        {"options_file_missing", 85},
        {"sync_item ", 85},
        {"sync", 85},
        {"exception", 85},
        {"logoff_begin", 85},
    };
    // The test looks at the first character of the name: the empty name has only its terminator
    // there and gets a readable row title instead of an empty one.
    for (const auto& entry : names)
        QTest::newRow(*entry.first ? entry.first : "(empty)") << QString(entry.first) << entry.second;
}

void RequestResultTest::mapsEventNames()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    // The cast to int matches the type of the column, as QCOMPARE needs both sides alike, and
    // makes a failure print the two numbers.
    QCOMPARE(int(BackupActionController::mapCallerToRequestType(name)), kind);
}

// The include below is needed because a class with Q_OBJECT is defined in a .cpp file: its
// generated code has to be compiled in the same unit.
QX_TEST_CLASS(RequestResultTest)
#include "RequestResultTest.moc"
