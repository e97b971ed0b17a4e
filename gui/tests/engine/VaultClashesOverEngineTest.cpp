// ctest-label: engine
// The vault's two questions on taken names over the real libqxBackup, as the
// shipped program asks them (its edition, its main window), answered through
// the controller's seam for the questions:
// - a restore into a folder of the user that holds different files of the
//   same names: one question naming only the differing files, then
//   "Replace" (those files written over, nothing of the user's removed),
//   "Keep both" (each clashing item beside the user's under the first free
//   name: "a (3).txt" when "a (2).txt" exists) or "Cancel" (nothing written);
//   no staging folder is left behind;
// - an add of items whose names the target vault folder holds, by each road
//   (a drop on the list, on the drop box, on a folder row, a paste):
//   "Replace", "Keep both" (stored as "notes (3).txt" when "notes (2).txt"
//   is held, the user's file untouched), "Skip" (nothing sent, no pop-up),
//   a folder asked about as one ("Merge"), an answer for all, and two items
//   of one name in one add, both kept; a name of 255 bytes kept both on an
//   add and on a restore, its new name cut to fit;
// - in a private mount namespace, a restore onto a drive that fills
//   half-way: the message counts and names the items not restored and says
//   the destination had not enough space.
#include "support/QxTest.h"

#include "controller/MainControllerLockvane.h"
#include "engine/VaultShippedWindow.h"
#include "support/ViewSupport.h"
#include "view/vault/ClashQuestion.h"
#include "view/vault/PleaseWaitLockvane.h"
#include "view/vault/VaultBox.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using qx::controller::MainControllerLockvane;
using qx::test::readFile;
using qx::test::waitFor;
using qx::test::writeFile;
using qx::view::ClashQuestion;

namespace vaultclashesengine {

using namespace vaultshipped;

// What each question showed: its text, its default button and whether it
// offered the box "for all"; and the answers to give, in order.
struct Asked {
    QString text;
    QString replaceButton;
    bool offersForAll;
};
QList<Asked> s_asked;
QList<int> s_answers;
bool s_forAll = false;

int answerAsked(ClashQuestion* question)
{
    auto* ok = question->findChild<QPushButton*>("okButton");
    s_asked << Asked{question->label()->text(), ok ? ok->text() : QString(), question->forAll() != nullptr};
    if (question->forAll() != nullptr)
        question->forAll()->setChecked(s_forAll);
    return s_answers.isEmpty() ? int(ClashQuestion::Refuse) : s_answers.takeFirst();
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// Drops the files on the list and waits for the add's end; true when it
// ended well.
bool addToVault(const ShippedVault& shipped, const QList<QUrl>& urls)
{
    QSignalSpy completed(shipped.controller(), &MainControllerLockvane::signal_dropCompleted);
    dropOn(shipped.list()->viewport(), urls);
    return waitFor([&] { return completed.count() == 1; }) && completed.at(0).at(0).toBool() &&
           shipped.listShowsEngine();
}

struct Seam {
    Seam()
    {
        s_asked.clear();
        s_answers.clear();
        s_forAll = false;
        MainControllerLockvane::setQuestionAnswererForTesting(&answerAsked);
    }
    ~Seam() { MainControllerLockvane::setQuestionAnswererForTesting(nullptr); }
};

QString s_chosenFolder;

QString chosenFolder(QWidget*, const QString&)
{
    return s_chosenFolder;
}

const char* const kHalfDrive = "/mnt/QXHALF";

// In a mount namespace of its own: four files of 1 MiB restored into a
// folder on a drive of 2.5 MiB, which fills half-way. The two that fit are
// placed whole; the message counts and names the other two and says that
// the destination had not enough space; no staging folder is left.
int halfFullChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kHalfDrive, 0755) != 0 ||
        ::mount("none", kHalfDrive, "tmpfs", 0, "size=2560k,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return qx::test::kNoMounts;
    }
    const QString source = QDir::homePath() + "/half source";
    const QStringList names = {"1 one.bin", "2 two.bin", "3 three.bin", "4 four.bin"};
    QList<QUrl> urls;
    for (int i = 0; i < names.size(); ++i) {
        if (!writeFile(source + "/" + names.at(i), QByteArray(1 << 20, char('a' + i)))) {
            std::printf("no source\n");
            return 1;
        }
        urls << QUrl::fromLocalFile(source + "/" + names.at(i));
    }
    int status = 1;
    {
        ShippedVault shipped(QDir::homePath() + "/half key", "Half");
        if (!shipped.ready() || !addToVault(shipped, urls)) {
            std::printf("the shipped vault did not open or take the files\n");
            return 1;
        }
        const QString out = QString(kHalfDrive) + "/out";
        QDir().mkpath(out);
        Seam seam;
        s_answers << int(ClashQuestion::KeepBoth);
        s_chosenFolder = out;
        MainControllerLockvane::setFolderChooserForTesting(&chosenFolder);
        shipped.select(names);
        qx::test::ModalAnswer message = qx::test::autoAnswerNextModal(QDialog::Accepted, 60000);
        shipped.controller()->slot_actionRightClickRestore();
        const bool ended = waitFor([&] { return message.answered(); });
        MainControllerLockvane::setFolderChooserForTesting(nullptr);
        const QString expected = qx::core::AppActionController::translate(
                                     "QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR") +
                                 "\n" +
                                 qx::core::AppActionController::translate("QT_QJ_RESTORE_NOT_RESTORED")
                                     .replace("%1", "2")
                                     .replace("%2", "3 three.bin, 4 four.bin") +
                                 "\n" +
                                 qx::core::AppActionController::translate("QT_QJ_RESTORE_FAILED_NO_SPACE");
        const QStringList left = entriesOf(out);
        std::printf("ended %d, said \"%s\", %d questions, the folder holds %s\n", ended,
                    qPrintable(message.text()), int(s_asked.size()), qPrintable(left.join(",")));
        if (ended && message.text() == expected && s_asked.isEmpty() &&
            left == QStringList({"1 one.bin", "2 two.bin"}) &&
            readFile(out + "/1 one.bin") == QByteArray(1 << 20, 'a') &&
            readFile(out + "/2 two.bin") == QByteArray(1 << 20, 'b'))
            status = 0;
    }
    qx::test::stop();
    if (status == 0)
        std::printf("ok\n");
    return status;
}
QX_TEST_CHILD(VaultHalfFullRestoreChild, halfFullChild)

} // namespace vaultclashesengine

class VaultClashesOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void restoreOverDifferentFiles_data();
    void restoreOverDifferentFiles();
    void addOfATakenFileName_data();
    void addOfATakenFileName();
    void addOfATakenFolderOnAFolderRow_data();
    void addOfATakenFolderOnAFolderRow();
    void oneAnswerForAllTheTakenNames();
    void twoItemsOfOneNameInOneAdd();
    void aRestoreOntoADriveThatFillsNamesWhatDidNotFit();
    void keepBothOfALongestName();
};

// A file whose name is 255 bytes of UTF-8 (two-byte letters at the cut),
// kept both on an add and on a restore: each new name fits, is stored and
// comes back.
void VaultClashesOverEngineTest::keepBothOfALongestName()
{
    using namespace vaultclashesengine;
    const QString longest = QString(125, QChar(0xE9)) + "x.txt";
    const QString kept = QString(123, QChar(0xE9)) + " (2).txt";
    QCOMPARE(longest.toUtf8().size(), 255);
    const QString home = QDir::homePath() + "/longest";
    QVERIFY(writeFile(home + "/one/" + longest, "one"));
    QVERIFY(writeFile(home + "/two/" + longest, "the second"));
    ShippedVault shipped(home + "/key", "Longest");
    QVERIFY2(shipped.ready(), "the shipped vault did not open");
    QVERIFY(addToVault(shipped, {QUrl::fromLocalFile(home + "/one/" + longest)}));
    Seam seam;
    s_answers << int(ClashQuestion::KeepBoth) << int(ClashQuestion::KeepBoth);
    QVERIFY(addToVault(shipped, {QUrl::fromLocalFile(home + "/two/" + longest)}));
    QCOMPARE(vaultItems(shipped.rootId), QStringList({kept + "=10", longest + "=3"}));

    // Restored into a folder that holds the user's file of that name.
    const QString out = home + "/out";
    QVERIFY(writeFile(out + "/" + longest, "mine"));
    s_chosenFolder = out;
    MainControllerLockvane::setFolderChooserForTesting(&chosenFolder);
    shipped.select({longest});
    QSignalSpy hidden(shipped.controller(), &MainControllerLockvane::signal_hidePleaseWait);
    qx::test::ModalAnswer message = qx::test::autoAnswerNextModal(QDialog::Accepted, 60000);
    shipped.controller()->slot_actionRightClickRestore();
    MainControllerLockvane::setFolderChooserForTesting(nullptr);
    QVERIFY(waitFor([&] { return hidden.count() >= 1 && s_asked.size() == 2; }));
    QCoreApplication::processEvents();
    QVERIFY2(!message.answered(), qPrintable(message.text()));
    QCOMPARE(qx::test::filesAndContentsBelow(out), QStringList({kept + "=one", longest + "=mine"}));
}

void VaultClashesOverEngineTest::aRestoreOntoADriveThatFillsNamesWhatDidNotFit()
{
    qx::test::expectChildPasses("VaultHalfFullRestoreChild");
}

void VaultClashesOverEngineTest::restoreOverDifferentFiles_data()
{
    using namespace vaultclashesengine;
    QTest::addColumn<int>("reply");
    QTest::addColumn<QStringList>("after");
    const QStringList mine = {"a (2).txt=my second a", "a.txt=my a", "docs/c.txt=my c",
                              "docs/inner/d.txt=dddd", "docs/mine.txt=mine"};
    QTest::newRow("replace") << int(ClashQuestion::Replace)
                             << QStringList({"a (2).txt=my second a", "a.txt=vault a", "docs/c.txt=vault c",
                                             "docs/inner/d.txt=dddd", "docs/mine.txt=mine"});
    QTest::newRow("keep both") << int(ClashQuestion::KeepBoth)
                               << QStringList({"a (2).txt=my second a", "a (3).txt=vault a", "a.txt=my a",
                                               "docs (2)/c.txt=vault c", "docs (2)/inner/d.txt=dddd",
                                               "docs/c.txt=my c", "docs/inner/d.txt=dddd",
                                               "docs/mine.txt=mine"});
    QTest::newRow("cancel") << int(ClashQuestion::Refuse) << mine;
}

void VaultClashesOverEngineTest::restoreOverDifferentFiles()
{
    using namespace vaultclashesengine;
    QFETCH(int, reply);
    QFETCH(QStringList, after);
    const QString home = QDir::homePath() + "/restore " + QTest::currentDataTag();
    QVERIFY(writeFile(home + "/src/a.txt", "vault a"));
    QVERIFY(writeFile(home + "/src/docs/c.txt", "vault c"));
    QVERIFY(writeFile(home + "/src/docs/inner/d.txt", "dddd"));
    ShippedVault shipped(home + "/key", "Restore");
    QVERIFY2(shipped.ready(), "the shipped vault did not open");
    QVERIFY(addToVault(shipped,
                       {QUrl::fromLocalFile(home + "/src/a.txt"), QUrl::fromLocalFile(home + "/src/docs")}));
    // The user's folder: two files differ, one is the same.
    const QString out = home + "/out";
    QVERIFY(writeFile(out + "/a.txt", "my a"));
    QVERIFY(writeFile(out + "/a (2).txt", "my second a"));
    QVERIFY(writeFile(out + "/docs/c.txt", "my c"));
    QVERIFY(writeFile(out + "/docs/mine.txt", "mine"));
    QVERIFY(writeFile(out + "/docs/inner/d.txt", "dddd"));
    Seam seam;
    s_answers << reply;
    s_chosenFolder = out;
    MainControllerLockvane::setFolderChooserForTesting(&chosenFolder);
    shipped.select({"a.txt", "docs"});
    QSignalSpy hidden(shipped.controller(), &MainControllerLockvane::signal_hidePleaseWait);
    qx::test::ModalAnswer message = qx::test::autoAnswerNextModal(QDialog::Accepted, 60000);
    shipped.controller()->slot_actionRightClickRestore();
    MainControllerLockvane::setFolderChooserForTesting(nullptr);
    QVERIFY(waitFor([&] { return hidden.count() >= 1 && s_asked.size() == 1; }));
    QCoreApplication::processEvents();

    // One question, naming the two differing files only.
    QCOMPARE(s_asked.size(), 1);
    const QString asked = s_asked.at(0).text;
    QVERIFY2(asked.startsWith("2 ") && asked.contains("a.txt") && asked.contains("docs/c.txt") &&
                 !asked.contains("d.txt") && !asked.contains("mine.txt"),
             qPrintable(asked));
    QCOMPARE(s_asked.at(0).replaceButton, QString("Replace"));
    QVERIFY(!s_asked.at(0).offersForAll);
    QCOMPARE(qx::test::filesAndContentsBelow(out), after);
    // No staging folder left, no failure reported.
    QCOMPARE(entriesOf(out).filter(QRegularExpression("^\\.")), QStringList());
    QVERIFY2(!message.answered(), qPrintable(message.text()));
    QCOMPARE(hidden.count(), 1);
}

void VaultClashesOverEngineTest::addOfATakenFileName_data()
{
    using namespace vaultclashesengine;
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("reply");
    QTest::addColumn<QStringList>("held");
    QTest::newRow("replace, dropped on the list")
        << "list" << int(ClashQuestion::Replace) << QStringList({"notes (2).txt=7", "notes.txt=16"});
    QTest::newRow("keep both, dropped on the drop box")
        << "box" << int(ClashQuestion::KeepBoth)
        << QStringList({"notes (2).txt=7", "notes (3).txt=16", "notes.txt=3"});
    QTest::newRow("skip, pasted") << "paste" << int(ClashQuestion::Refuse)
                                  << QStringList({"notes (2).txt=7", "notes.txt=3"});
}

void VaultClashesOverEngineTest::addOfATakenFileName()
{
    using namespace vaultclashesengine;
    QFETCH(QString, road);
    QFETCH(int, reply);
    QFETCH(QStringList, held);
    const QString home = QDir::homePath() + "/add " + QString(QTest::currentDataTag()).section(',', 0, 0);
    QVERIFY(writeFile(home + "/one/notes.txt", "one"));
    QVERIFY(writeFile(home + "/one/notes (2).txt", "one two"));
    QVERIFY(writeFile(home + "/two/notes.txt", "the second notes"));
    ShippedVault shipped(home + "/key", "Add");
    QVERIFY2(shipped.ready(), "the shipped vault did not open");
    QVERIFY(addToVault(shipped, {QUrl::fromLocalFile(home + "/one/notes.txt"),
                                 QUrl::fromLocalFile(home + "/one/notes (2).txt")}));
    QCOMPARE(vaultItems(shipped.rootId), QStringList({"notes (2).txt=7", "notes.txt=3"}));

    Seam seam;
    s_answers << reply;
    QSignalSpy completed(shipped.controller(), &MainControllerLockvane::signal_dropCompleted);
    QSignalSpy shown(shipped.controller(), &MainControllerLockvane::signal_showPleaseWait);
    qx::test::ModalAnswer message = qx::test::autoAnswerNextModal(QDialog::Accepted, 60000);
    const QList<QUrl> urls = {QUrl::fromLocalFile(home + "/two/notes.txt")};
    if (road == "list")
        dropOn(shipped.list()->viewport(), urls);
    else if (road == "box")
        dropOn(shipped.window->vaultBox(), urls);
    else
        pasteInto(shipped.list(), urls);
    QVERIFY(waitFor([&] { return completed.count() == 1; }));
    QVERIFY(shipped.listShowsEngine());
    QCoreApplication::processEvents();

    QCOMPARE(s_asked.size(), 1);
    QCOMPARE(s_asked.at(0).replaceButton, QString("Replace"));
    QVERIFY(s_asked.at(0).offersForAll);
    QVERIFY2(s_asked.at(0).text.contains("“notes.txt”") && s_asked.at(0).text.contains("“notes (3).txt”"),
             qPrintable(s_asked.at(0).text));
    QCOMPARE(vaultItems(shipped.rootId), held);
    // A skipped add sends nothing: no pop-up, no tick.
    QCOMPARE(completed.at(0).at(0).toBool(), reply != ClashQuestion::Refuse);
    QCOMPARE(shown.count(), reply == ClashQuestion::Refuse ? 0 : 1);
    QVERIFY2(!message.answered(), qPrintable(message.text()));
    // The user's files as they were, none made beside them.
    QCOMPARE(qx::test::filesAndContentsBelow(home + "/two"), QStringList({"notes.txt=the second notes"}));
    QCOMPARE(qx::test::filesAndContentsBelow(home + "/one"), QStringList({"notes (2).txt=one two", "notes.txt=one"}));
}

void VaultClashesOverEngineTest::addOfATakenFolderOnAFolderRow_data()
{
    using namespace vaultclashesengine;
    QTest::addColumn<int>("reply");
    QTest::addColumn<QStringList>("inBox");
    QTest::addColumn<QStringList>("inDocs");
    QTest::newRow("merge") << int(ClashQuestion::Replace) << QStringList({"docs/"})
                           << QStringList({"x.txt=9", "y.txt=1"});
    QTest::newRow("keep both") << int(ClashQuestion::KeepBoth) << QStringList({"docs (2)/", "docs/"})
                               << QStringList({"x.txt=3"});
}

void VaultClashesOverEngineTest::addOfATakenFolderOnAFolderRow()
{
    using namespace vaultclashesengine;
    QFETCH(int, reply);
    QFETCH(QStringList, inBox);
    QFETCH(QStringList, inDocs);
    const QString home = QDir::homePath() + "/folder " + QTest::currentDataTag();
    QVERIFY(writeFile(home + "/one/box/docs/x.txt", "one"));
    QVERIFY(writeFile(home + "/two/docs/x.txt", "changed x"));
    QVERIFY(writeFile(home + "/two/docs/y.txt", "y"));
    ShippedVault shipped(home + "/key", "Folders");
    QVERIFY2(shipped.ready(), "the shipped vault did not open");
    QVERIFY(addToVault(shipped, {QUrl::fromLocalFile(home + "/one/box")}));
    const QString boxId = shipped.idOf("box");
    QVERIFY(!boxId.isEmpty());

    // Dropped on the row of the folder "box", which holds a "docs".
    Seam seam;
    s_answers << reply;
    QSignalSpy completed(shipped.controller(), &MainControllerLockvane::signal_dropCompleted);
    const QRect row = shipped.list()->visualRect(vaultlist::rowNamed(*shipped.model, "box"));
    QVERIFY(row.isValid());
    dropOn(shipped.list()->viewport(), {QUrl::fromLocalFile(home + "/two/docs")}, row.center());
    QVERIFY(waitFor([&] { return completed.count() == 1; }));
    QVERIFY(completed.at(0).at(0).toBool());

    QCOMPARE(s_asked.size(), 1);
    QCOMPARE(s_asked.at(0).replaceButton, QString("Merge"));
    QVERIFY2(s_asked.at(0).text.contains("folder named “docs”") && s_asked.at(0).text.contains("“docs (2)”"),
             qPrintable(s_asked.at(0).text));
    QCOMPARE(vaultItems(boxId), inBox);
    // The stored "docs" and, kept apart, "docs (2)" with the dropped files.
    shipped.controller()->slot_getSelectedFolder(boxId);
    QVERIFY(waitFor([&] { return vaultlist::rowNamed(*shipped.model, "docs").isValid(); }));
    QCOMPARE(vaultItems(shipped.idOf("docs")), inDocs);
    if (reply == ClashQuestion::KeepBoth) {
        QVERIFY(waitFor([&] { return vaultlist::rowNamed(*shipped.model, "docs (2)").isValid(); }));
        QCOMPARE(vaultItems(shipped.idOf("docs (2)")), QStringList({"x.txt=9", "y.txt=1"}));
    }
    QCOMPARE(qx::test::filesAndContentsBelow(home + "/two"), QStringList({"docs/x.txt=changed x", "docs/y.txt=y"}));
}

void VaultClashesOverEngineTest::oneAnswerForAllTheTakenNames()
{
    using namespace vaultclashesengine;
    const QString home = QDir::homePath() + "/for all";
    QVERIFY(writeFile(home + "/one/a.txt", "a"));
    QVERIFY(writeFile(home + "/one/b.txt", "b"));
    QVERIFY(writeFile(home + "/two/a.txt", "second a"));
    QVERIFY(writeFile(home + "/two/b.txt", "second b"));
    QVERIFY(writeFile(home + "/two/c.txt", "c"));
    ShippedVault shipped(home + "/key", "ForAll");
    QVERIFY2(shipped.ready(), "the shipped vault did not open");
    QVERIFY(addToVault(shipped,
                       {QUrl::fromLocalFile(home + "/one/a.txt"), QUrl::fromLocalFile(home + "/one/b.txt")}));

    Seam seam;
    s_answers << int(ClashQuestion::KeepBoth);
    s_forAll = true;
    QVERIFY(addToVault(shipped,
                       {QUrl::fromLocalFile(home + "/two/a.txt"), QUrl::fromLocalFile(home + "/two/c.txt"),
                        QUrl::fromLocalFile(home + "/two/b.txt")}));
    QCOMPARE(s_asked.size(), 1);
    QCOMPARE(vaultItems(shipped.rootId),
             QStringList({"a (2).txt=8", "a.txt=1", "b (2).txt=8", "b.txt=1", "c.txt=1"}));
}

void VaultClashesOverEngineTest::twoItemsOfOneNameInOneAdd()
{
    using namespace vaultclashesengine;
    const QString home = QDir::homePath() + "/one name";
    QVERIFY(writeFile(home + "/one/notes.txt", "one"));
    QVERIFY(writeFile(home + "/two/notes.txt", "the second notes"));
    ShippedVault shipped(home + "/key", "OneName");
    QVERIFY2(shipped.ready(), "the shipped vault did not open");
    // Into an empty vault: the second is asked about, and both are kept.
    Seam seam;
    s_answers << int(ClashQuestion::KeepBoth);
    QVERIFY(addToVault(shipped, {QUrl::fromLocalFile(home + "/one/notes.txt"),
                                 QUrl::fromLocalFile(home + "/two/notes.txt")}));
    QCOMPARE(s_asked.size(), 1);
    QCOMPARE(vaultItems(shipped.rootId), QStringList({"notes (2).txt=16", "notes.txt=3"}));
}

QX_TEST_CLASS(VaultClashesOverEngineTest)
#include "VaultClashesOverEngineTest.moc"
