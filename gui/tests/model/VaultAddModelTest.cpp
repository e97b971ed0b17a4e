// The end of one add into the vault from its own events, as the poller
// hands them out: the code, the known cause and the items not added, and
// the moment the end comes (at "sync_end", at the cause that follows an
// interrupted end, at the next other event, or at the first poll that
// brings nothing); a closed model ignores everything. Over the fake
// engine, whose texts are scripted here for the detail line.
#include "support/QxTest.h"

#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/VaultAddModel.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>

using qx::model::VaultAddModel;

namespace {

// The id is the path in upper case while the uri keeps it as given: /d/a.txt gets the id /D/A.TXT.
// Both are escaped so that a path holding & or < still parses. The three texts go in with one
// arg() call, so a percent sign in a path is not taken for a placeholder.
QString item(const QString& status, const QString& path)
{
    return QString("<event type=\"sync_item\"><id>%1</id><status>%2</status><uri>%3</uri></event>")
        .arg(path.toUpper().toHtmlEscaped(), status, path.toHtmlEscaped());
}

QString end(const QString& status)
{
    return QString("<event type=\"sync_end\"><status>%1</status></event>").arg(status);
}

// The number goes in first and the text last: what an arg() call inserts is not searched again by
// that call, so a %1 or %2 in the text stays as it is.
QString exception(int code, const QString& text)
{
    return QString("<event type=\"exception\"><exception code=\"%1\">%2</exception></event>")
        .arg(code)
        .arg(text.toHtmlEscaped());
}

// In the table below this is step 0 of each row, so the first item is step 1 when endedAt is
// counted.
const QString kBegin = "<event type=\"sync_begin\"/>";
// What the application pushes after a run's end.
const QString kDated = "<event type=\"profile_last_backup_date\"/>";
// A poll that brought no event.
const QString kPoll = "poll";
// The user's Stop.
const QString kStop = "stop";

// Feeds the steps to the model; the index of the step at which it ended
// (-1: no end), and the number of ends.
struct Fed {
    int endedAt = -1;
    int ends = 0;
};

Fed feed(VaultAddModel& model, const QStringList& steps)
{
    Fed fed;
    // This spy lives for one call, so a model fed several times has its ends counted afresh each
    // time.
    QSignalSpy ended(&model, &VaultAddModel::signal_addEnded);
    for (int i = 0; i < steps.size(); ++i) {
        // "poll" and "stop" are plain words, not XML, so they have to be told apart before a step
        // is parsed.
        if (steps[i] == kPoll) {
            model.slot_nothingPolled();
        } else if (steps[i] == kStop) {
            model.stopRequested();
        } else {
            QDomDocument document;
            // Each remaining step must be well-formed XML with one root element, since the request
            // type is read from that root's type attribute.
            document.setContent(steps[i]);
            const QDomElement event = document.documentElement();
            model.slot_event(event, qx::core::BackupActionController::mapCallerToRequestType(event.attribute("type")));
        }
        // Looking after every step, and only until an end is found, gives the step that caused the
        // first end. A later end leaves this index alone and shows up in the count instead.
        if (fed.endedAt < 0 && !ended.isEmpty())
            fed.endedAt = i;
    }
    fed.ends = ended.count();
    return fed;
}

} // namespace

class VaultAddModelTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this before each test function and also before each row of the table, so an
    // answer scripted inside one test does not reach the next.
    void init();
    void endsByItsOwnEvents_data();
    void endsByItsOwnEvents();
    void aClosedModelIgnoresEverything();
    void theDetailNamesTheCauseAndTheItems();
};

void VaultAddModelTest::init()
{
    qx::fake::reset();
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        const std::wstring key = call.args.at(0);
        // The %1 takes the name of the folder: F becomes "F (partly)", the form the rows below
        // expect. Other keys come back as T(key), so a test can look for the key itself in a
        // detail text.
        if (key == L"QT_QJ_ADD_PARTLY_ADDED")
            return qx::fake::Answer(L"%1 (partly)");
        return qx::fake::Answer(L"T(" + key + L")");
    });
}

void VaultAddModelTest::endsByItsOwnEvents_data()
{
    // The << values of a row must follow this order and have exactly these types. That is why the
    // enum values are cast to int in the rows.
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QStringList>("notAdded");
    QTest::addColumn<int>("endedAt");

    const QStringList ab = {"/d/a.txt", "/d/b.txt"};
    const QStringList abc = {"/d/a.txt", "/d/b.txt", "/d/c.txt"};
    const int unknown = VaultAddModel::UnknownCause;
    // Six steps numbered from 0, so the end at "sync_end" is step 5. A COMPLETE end waits for no
    // cause.
    QTest::newRow("stored whole")
        << ab
        << QStringList{kBegin, item("BACKINGUP", "/d/a.txt"), item("BACKEDUP", "/d/a.txt"),
                       item("BACKINGUP", "/d/b.txt"), item("BACKEDUP", "/d/b.txt"), end("COMPLETE")}
        << 0 << unknown << QStringList() << 5;
    // The run says COMPLETE, yet the code is 770: the last status of each item decides, not the
    // run's own status alone.
    QTest::newRow("an item that failed, the run completed")
        << ab
        << QStringList{kBegin, item("BACKEDUP", "/d/a.txt"), item("BACKINGUP", "/d/b.txt"), item("ERROR", "/d/b.txt"),
                       end("COMPLETE")}
        << 770 << unknown << QStringList{"b.txt"} << 4;
    // The last word on b.txt is BACKINGUP. Having been started does not count as added.
    QTest::newRow("an item that never reached BACKEDUP")
        << ab << QStringList{kBegin, item("BACKEDUP", "/d/a.txt"), item("BACKINGUP", "/d/b.txt"), end("COMPLETE")}
        << 770 << unknown << QStringList{"b.txt"} << 3;
    QTest::newRow("the last status counts")
        << QStringList{"/d/a.txt"}
        << QStringList{kBegin, item("ERROR", "/d/a.txt"), item("BACKEDUP", "/d/a.txt"), end("COMPLETE")} << 0
        << unknown << QStringList() << 3;
    // The end comes with the exception at step 5, not with the interrupted "sync_end" at step 4,
    // because the cause is needed to tell 769 from 770. c.txt has no event at all and is still
    // listed, so the list is built from the dropped items and not from the events. kDated at step
    // 6 changes nothing.
    QTest::newRow("a full disk at an item: what was never tried is not added either")
        << abc
        << QStringList{kBegin,          item("BACKEDUP", "/d/a.txt"),
                       item("BACKINGUP", "/d/b.txt"), item("ERROR_DISK_FULL", "/d/b.txt"),
                       end("INTERRUPTED"), exception(28, "No space left on device"), kDated}
        << 769 << unknown << QStringList{"b.txt", "c.txt"} << 5;
    // Both items reached BACKEDUP, so the list of items not added is empty although the add
    // failed. A failure code therefore does not imply a name in the list.
    QTest::newRow("a full disk at the commit")
        << ab
        << QStringList{kBegin, item("BACKEDUP", "/d/a.txt"), item("BACKEDUP", "/d/b.txt"), end("INTERRUPTED"),
                       exception(28, "The catalogue's transaction could not be committed: database or disk is full")}
        << 769 << unknown << QStringList() << 4;
    // Exception 30 gives the general failure code 770, and the cause is what tells it apart from
    // other failures.
    QTest::newRow("a read-only drive")
        << QStringList{"/d/a.txt"}
        << QStringList{kBegin, item("BACKINGUP", "/d/a.txt"), item("ERROR", "/d/a.txt"), end("INTERRUPTED"),
                       exception(30, "Read-only file system")}
        << 770 << int(VaultAddModel::ReadOnlyCause) << QStringList{"a.txt"} << 4;
    // Here too the only item was stored before the failure, so the cause is the one thing the
    // detail can tell.
    QTest::newRow("a catalogue that could not be written")
        << QStringList{"/d/a.txt"}
        << QStringList{kBegin, item("BACKEDUP", "/d/a.txt"), end("INTERRUPTED"),
                       exception(5, "The catalogue's transaction could not be committed: disk I/O error")}
        << 770 << int(VaultAddModel::CatalogueCause) << QStringList() << 3;
    // kDated at step 3 closes the wait without a cause. The exception at step 4 would have meant a
    // read-only drive, but the add has ended by then and the cause stays unknown.
    QTest::newRow("interrupted, the next event is no cause")
        << ab << QStringList{kBegin, item("BACKEDUP", "/d/a.txt"), end("INTERRUPTED"), kDated, exception(30, "late")}
        << 770 << unknown << QStringList{"b.txt"} << 3;
    QTest::newRow("interrupted, then a poll that brought nothing")
        << ab << QStringList{kBegin, item("BACKEDUP", "/d/a.txt"), end("INTERRUPTED"), kPoll} << 770 << unknown
        << QStringList{"b.txt"} << 3;
    // The polls at steps 1 and 3 come while the run is going on and must not end it. The one at
    // step 5 follows the interrupted end and does.
    QTest::newRow("a poll before the end waits for nothing")
        << ab << QStringList{kBegin, kPoll, item("BACKEDUP", "/d/a.txt"), kPoll, end("INTERRUPTED"), kPoll} << 770
        << unknown << QStringList{"b.txt"} << 5;
    // After a stop the interrupted end needs no cause: the add ends at step 5, on "sync_end"
    // itself, with no event or poll after it.
    QTest::newRow("stopped by the user")
        << abc
        << QStringList{kBegin, item("BACKEDUP", "/d/a.txt"), kStop, item("BACKINGUP", "/d/b.txt"),
                       item("INTERRUPTED", "/d/b.txt"), end("INTERRUPTED")}
        << int(VaultAddModel::kStopped) << unknown << QStringList{"b.txt", "c.txt"} << 5;
    // The stop was asked for but the run completed with its item stored, so the code is 0 and not
    // kStopped.
    QTest::newRow("a stop that came too late")
        << QStringList{"/d/a.txt"} << QStringList{kBegin, item("BACKEDUP", "/d/a.txt"), kStop, end("COMPLETE")} << 0
        << unknown << QStringList() << 3;
    // No item event came between begin and end, which gives kStopped although nobody asked for a
    // stop. The end still waits for step 2, since a cause could follow, as in the next row.
    QTest::newRow("withdrawn by the engine before it ran")
        << ab << QStringList{kBegin, end("INTERRUPTED"), kDated} << int(VaultAddModel::kStopped) << unknown
        << QStringList{"a.txt", "b.txt"} << 2;
    // The first two steps are those of the row above; the exception at step 2 turns the outcome
    // from stopped into failed. Its code 0 matches no known cause.
    QTest::newRow("cut short before its first item, with a cause")
        << ab << QStringList{kBegin, end("INTERRUPTED"), exception(0, "bad path")} << 770 << unknown
        << QStringList{"a.txt", "b.txt"} << 2;
    // The folder is dropped as /d/F/ but its events say /d/F, so a trailing slash must not hinder
    // the match or empty the name. One file stored and one failed make it "partly".
    QTest::newRow("a folder partly added")
        << QStringList{"/d/F/"}
        << QStringList{kBegin,
                       item("BACKEDUP", "/d/F"),
                       item("BACKEDUP", "/d/F/x.bin"),
                       item("BACKINGUP", "/d/F/y.bin"),
                       item("ERROR_DISK_FULL", "/d/F/y.bin"),
                       end("INTERRUPTED"),
                       exception(28, "full")}
        << 769 << unknown << QStringList{"F (partly)"} << 6;
    // The names are the user's own items, in the add's order: a folder of
    // which nothing was stored is named as it is.
    QTest::newRow("small, too big, small: the big one and the one never reached")
        << QStringList{"/d/small.txt", "/d/big.bin", "/d/last.txt"}
        << QStringList{kBegin,
                       item("BACKINGUP", "/d/small.txt"),
                       item("BACKEDUP", "/d/small.txt"),
                       item("BACKINGUP", "/d/big.bin"),
                       item("ERROR_DISK_FULL", "/d/big.bin"),
                       end("INTERRUPTED"),
                       exception(28, "full")}
        << 769 << unknown << QStringList{"big.bin", "last.txt"} << 6;
    // Part has a stored file and a failed one; None failed itself and Later had no event, so both
    // keep their bare names. z.txt was stored after the failures and is not listed. Eight steps
    // come before "sync_end", which is step 8.
    QTest::newRow("folders: one whole, one partly, one not at all, one never reached")
        << QStringList{"/d/Whole", "/d/Part", "/d/None", "/d/Later", "/d/z.txt"}
        << QStringList{kBegin,
                       item("BACKEDUP", "/d/Whole"),
                       item("BACKEDUP", "/d/Whole/a"),
                       item("BACKEDUP", "/d/Part"),
                       item("BACKEDUP", "/d/Part/a"),
                       item("ERROR", "/d/Part/b"),
                       item("ERROR", "/d/None"),
                       item("BACKEDUP", "/d/z.txt"),
                       end("COMPLETE")}
        << 770 << unknown << QStringList{"Part (partly)", "None", "Later"} << 8;
    // The folder's own BACKEDUP counts as something stored, so it is "partly" even though no file
    // in it was.
    QTest::newRow("a folder stored, its only file not")
        << QStringList{"/d/F"}
        << QStringList{kBegin, item("BACKEDUP", "/d/F"), item("ERROR", "/d/F/a"), end("COMPLETE")} << 770
        << unknown << QStringList{"F (partly)"} << 3;
}

void VaultAddModelTest::endsByItsOwnEvents()
{
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, steps);
    QFETCH(int, code);
    QFETCH(int, cause);
    QFETCH(QStringList, notAdded);
    QFETCH(int, endedAt);
    QList<QUrl> urls;
    for (const QString& path : dropped)
        urls << QUrl::fromLocalFile(path);
    VaultAddModel model;
    model.begin(urls);
    QVERIFY(model.isOpen());
    // feed() has a spy of its own that is gone when it returns. This one has to exist before the
    // steps are fed, to keep the arguments: 1 is the code, 2 the detail.
    QSignalSpy ended(&model, &VaultAddModel::signal_addEnded);
    const Fed fed = feed(model, steps);
    QCOMPARE(fed.endedAt, endedAt);
    QCOMPARE(fed.ends, 1);
    QVERIFY(!model.isOpen());
    QCOMPARE(ended.at(0).at(1).toInt(), code);
    QCOMPARE(model.lastEnd().code, code);
    QCOMPARE(int(model.lastEnd().cause), cause);
    QCOMPARE(model.lastEnd().notAdded, notAdded);
    // The detail is the failures' only, and names the items not added.
    const QString detail = ended.at(0).at(2).toString();
    if (code == 770 || code == 769)
        QCOMPARE(detail, VaultAddModel::detailOf(model.lastEnd()));
    else
        QCOMPARE(detail, QString());
    // Success and stop carry no detail, so names missing from the list are not mentioned there: a
    // stopped add can have items not added and an empty text.
    QCOMPARE(detail.contains("T(QT_QJ_ADD_NOT_ADDED)"), !notAdded.isEmpty() && (code == 770 || code == 769));
}

void VaultAddModelTest::aClosedModelIgnoresEverything()
{
    VaultAddModel model;
    // Before any add, and the end of an add that was refused.
    QCOMPARE(feed(model, {kBegin, item("BACKEDUP", "/d/a.txt"), end("COMPLETE"), kPoll}).ends, 0);
    model.begin({QUrl::fromLocalFile("/d/a.txt")});
    // An abandoned add is closed without an end, so the interrupted end and the poll that follow
    // find nothing open.
    model.abandon();
    QCOMPARE(feed(model, {end("INTERRUPTED"), kPoll}).ends, 0);
    // One end per add: what follows it changes nothing.
    model.begin({QUrl::fromLocalFile("/d/a.txt")});
    const Fed fed = feed(model, {kBegin, item("BACKEDUP", "/d/a.txt"), end("COMPLETE"), exception(28, "x"),
                                 end("INTERRUPTED"), kPoll});
    QCOMPARE(fed.ends, 1);
    QCOMPARE(model.lastEnd().code, 0);
    // An exception while the add runs is not its cause; only the one after
    // its interrupted end is.
    model.begin({QUrl::fromLocalFile("/d/a.txt")});
    // Exception 30 would give 770 with the read-only cause if it were kept. The completed end
    // leaves the code at 0.
    QCOMPARE(feed(model, {kBegin, exception(30, "another action's"), item("BACKEDUP", "/d/a.txt"), end("COMPLETE")})
                 .ends,
             1);
    QCOMPARE(model.lastEnd().code, 0);
    // A stop asked of no add is not the next add's.
    model.stopRequested();
    model.begin({QUrl::fromLocalFile("/d/a.txt")});
    // The stored item matters here: with no item event at all, an interrupted end without a cause
    // gives kStopped anyway, and the test could not tell a stop carried over from the earlier
    // request.
    feed(model, {kBegin, item("BACKEDUP", "/d/a.txt"), end("INTERRUPTED"), kPoll});
    QCOMPARE(model.lastEnd().code, 770);
}

void VaultAddModelTest::theDetailNamesTheCauseAndTheItems()
{
    // This replaces the answer set in init(). The text has two places, the number of items and
    // their names.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        const std::wstring key = call.args.at(0);
        if (key == L"QT_QJ_ADD_NOT_ADDED")
            return qx::fake::Answer(L"Not added: %1 (%2)");
        return qx::fake::Answer(L"[" + key + L"]");
    });
    VaultAddModel::End end;
    end.code = VaultAddModel::kFailed;
    end.cause = VaultAddModel::ReadOnlyCause;
    // Four names, of which the detail shows three and then "..." while the number stays 4. The %2
    // inside the first name has to come through untouched, although the text it is put into uses
    // %2 itself.
    end.notAdded = QStringList{"a %2.txt", "b.txt", "c.txt", "d.txt"};
    QCOMPARE(VaultAddModel::detailOf(end),
             QString("[QT_QJ_ADD_FAILED_READ_ONLY]\nNot added: 4 (a %2.txt, b.txt, c.txt, ...)"));
    end.cause = VaultAddModel::CatalogueCause;
    end.notAdded.clear();
    // With no names there is no second line and no line break after the cause.
    QCOMPARE(VaultAddModel::detailOf(end), QString("[QT_QJ_ADD_FAILED_CATALOGUE]"));
    end.cause = VaultAddModel::UnknownCause;
    // An unknown cause adds no line of its own, so with no names the whole detail is empty.
    QCOMPARE(VaultAddModel::detailOf(end), QString());
    end.notAdded = QStringList{"b.txt"};
    QCOMPARE(VaultAddModel::detailOf(end), QString("Not added: 1 (b.txt)"));
    // Not enough space: the names only, the first line says why.
    end.code = VaultAddModel::kNoSpace;
    end.cause = VaultAddModel::UnknownCause;
    QCOMPARE(VaultAddModel::detailOf(end), QString("Not added: 1 (b.txt)"));
    end.notAdded.clear();
    QCOMPARE(VaultAddModel::detailOf(end), QString());
    end.code = VaultAddModel::kStopped;
    end.notAdded = QStringList{"b.txt"};
    // The same list gave "Not added: 1 (b.txt)" for the two failure codes. For a stop it is left
    // out.
    QCOMPARE(VaultAddModel::detailOf(end), QString());
}

QX_TEST_CLASS(VaultAddModelTest)
#include "VaultAddModelTest.moc"
