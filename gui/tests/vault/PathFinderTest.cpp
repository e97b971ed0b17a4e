// The vault's path bar over the fake engine, whose readItems answers each
// id's last path component: the row for chains that fit and that do not
// (by the parent's width), the clicks (folders, the current one, " << "),
// one engine read per rebuild and per burst of resizes, and the engine's
// errors.
#include "support/QxTest.h"

#include "VaultListFixtures.h"
#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "view/vault/PathFinder.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::view::widget::PathFinder;
using namespace vaultlist;

namespace {

// "Folder long name N" for N = 1..count, each inside the previous one.
QStringList chain(int count)
{
    QStringList ids;
    QString path = kVault;
    // The vault itself counts as folder 1, hence the loop from 2: chain(1) is the vault alone, and
    // chain(3) ends in the vault's path plus "/Folder long name 2/Folder long name 3". A shorter
    // chain is the start of a longer one, so chain(5).last() is the fifth id of chain(6).
    ids << idOf(path);
    for (int n = 2; n <= count; ++n) {
        path += QString("/Folder long name %1").arg(n);
        ids << idOf(path);
    }
    return ids;
}

// The row's widgets after the picture, as "<< ", "name" and ">", in order.
QStringList row(PathFinder& bar)
{
    // Widgets given to deleteLater remain children until their deletion event is handled; this
    // handles it now, so buttons of an earlier path are not counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList shown;
    QLayout* layout = bar.findChild<QPushButton*>("buttonBackFolder")->parentWidget()->layout();
    // Item 0 is the picture, which stays in each state and is left out.
    for (int i = 1; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        // Items without a widget, such as spacers, are passed over. isHidden is used since most
        // tests never show the parent, where isVisible would be false throughout.
        if (widget == nullptr || widget->isHidden())
            continue;
        // The back button is told by its object name and reported as "<<" whatever its text. Of
        // the rest, what is not a push button has to be a label, as the cast below is used
        // unchecked.
        if (widget->objectName() == "buttonBackFolder")
            shown << "<<";
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            shown << button->text();
        else
            shown << qobject_cast<QLabel*>(widget)->text();
    }
    return shown;
}

// Returns the buttons of the folders now in the row, the current one included, so its size is the
// number of folders not elided.
QList<QPushButton*> folderButtons(PathFinder& bar)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return bar.findChildren<QPushButton*>("buttonFolder");
}

// Counts since the last reset or clearCalls, so a test that wants only later reads clears first.
int readItemsCalls()
{
    return int(qx::fake::calls("qxBackup_ReadItems").size());
}

// The room the elided row has (the parent less the picture twice and the
// back button), and what it takes.
int usedWidth(PathFinder& bar)
{
    QLayout* layout = bar.findChild<QPushButton*>("buttonBackFolder")->parentWidget()->layout();
    // Holds one of the two picture widths; the caller takes the other from the parent's width.
    // Items 0 and 1, picture and back button, are skipped, and size hints are summed because a
    // parent that is not shown may not have laid out its children.
    int used = 24;
    for (int i = 2; i < layout->count(); ++i)
        if (QWidget* widget = layout->itemAt(i)->widget())
            if (!widget->isHidden())
                used += widget->sizeHint().width();
    return used;
}

} // namespace

class PathFinderTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void aChainThatFits();
    void elisionByWidth_data();
    void elisionByWidth();
    void tooNarrowForAnyFolder();
    void widerAndNarrowerParents();
    void clicks();
    void backWithOneIdDoesNothing();
    void engineErrorsLeaveThePictureAlone_data();
    void engineErrorsLeaveThePictureAlone();
    void getInfo_data();
    void getInfo();
};

// If the fake device does not start, the failed QVERIFY keeps Qt Test from running the test that
// follows.
void PathFinderTest::init()
{
    QVERIFY(startFakeDevice());
}

// Runs after each test and data row, failed ones too, so that the next init starts after a reset
// of the factory.
void PathFinderTest::cleanup()
{
    qx::core::ActionControllerLazyFactory::reset();
}

void PathFinderTest::aChainThatFits()
{
    QWidget parent;
    parent.resize(600, 40);
    PathFinder bar(QStringList({idOf(kVault), idOf(kVault + "/Docs")}), &parent);
    // One read answers for both ids; it is not one read per folder.
    QCOMPARE(readItemsCalls(), 1);
    // There is no "<<" in a row that fits, and the current folder is followed by ">" like the
    // others.
    QCOMPARE(row(bar), QStringList({kVault, ">", "Docs", ">"}));
    const QList<QPushButton*> buttons = folderButtons(bar);
    QCOMPARE(buttons.at(0)->property("id").toString(), idOf(kVault));
    QCOMPARE(buttons.at(0)->cursor().shape(), Qt::PointingHandCursor);
    // The current folder: arrow cursor, not underlined.
    QCOMPARE(buttons.at(1)->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(buttons.at(1)->styleSheet().contains("text-decoration: none"));
    QVERIFY(buttons.at(0)->isFlat() && buttons.at(1)->isFlat());
    // Growing a bar that fits asks nothing.
    parent.show();
    parent.resize(900, 40);
    bar.resize(900, 40);
    // A rebuild put off to the event loop would run here, so the unchanged count shows that none
    // was queued.
    QCoreApplication::processEvents();
    QCOMPARE(readItemsCalls(), 1);
}

void PathFinderTest::elisionByWidth_data()
{
    QTest::addColumn<int>("parentWidth");
    QTest::addColumn<int>("folders");
    QTest::newRow("600, eight folders") << 600 << 8;
    QTest::newRow("400, four folders") << 400 << 4;
    QTest::newRow("800, twelve folders") << 800 << 12;
}

// Checks rules that hold for each width, not an exact row, because the number of folders that fit
// depends on the font and style in use.
void PathFinderTest::elisionByWidth()
{
    QFETCH(int, parentWidth);
    QFETCH(int, folders);
    QWidget parent;
    parent.resize(parentWidth, 40);
    PathFinder bar(chain(folders), &parent);
    const QStringList shown = row(bar);
    // The least row is "<<", one folder and its ">".
    QVERIFY2(shown.size() >= 3, qPrintable(shown.join(' ')));
    QCOMPARE(shown.first(), QString("<<"));
    // A folder after " << ", never ">"; the current folder last.
    QVERIFY(shown.at(1) != ">");
    // The last entry is the ">" of the current folder, so its name stands second from the end.
    QCOMPARE(shown.at(shown.size() - 2), QString("Folder long name %1").arg(folders));
    // A complete row would have "<<" and two entries per folder, 17 for eight folders; fewer means
    // that some were left out.
    QVERIFY(shown.size() < 1 + 2 * folders);
    const int backWidth = bar.findChild<QPushButton*>("buttonBackFolder")->width();
    // For a parent of 600 the folders may take 600 less 24 less the back button, with the second
    // 24 already counted in usedWidth.
    QVERIFY2(usedWidth(bar) <= parentWidth - 24 - backWidth, qPrintable(shown.join(' ')));
}

void PathFinderTest::tooNarrowForAnyFolder()
{
    // Elision stops with an empty row.
    QWidget parent;
    parent.resize(120, 40);
    PathFinder bar(chain(3), &parent);
    QCOMPARE(row(bar), QStringList("<<"));
    // Elision changes only what is shown; the whole chain is kept, so the back button and later
    // rebuilds can still use it.
    QCOMPARE(bar.folderIds(), chain(3));
}

void PathFinderTest::widerAndNarrowerParents()
{
    QWidget parent;
    parent.resize(350, 40);
    parent.show();
    PathFinder bar(chain(6), &parent);
    const int narrow = folderButtons(bar).size();
    QVERIFY(narrow < 6);
    // Drops the read made by the constructor, so the counts below belong to the resizes.
    qx::fake::clearCalls();
    // A burst of resizes: one rebuild, one read.
    for (int width = 360; width <= 900; width += 60) {
        parent.resize(width, 40);
        QResizeEvent event(QSize(width, 40), bar.size());
        QApplication::sendEvent(&bar, &event);
    }
    // Nothing is read while the events arrive; the rebuild waits for the event loop and then uses
    // the last width.
    QCOMPARE(readItemsCalls(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(readItemsCalls(), 1);
    QVERIFY(folderButtons(bar).size() > narrow);
    QCOMPARE(bar.folderIds(), chain(6));
}

// The order matters: the first choice leaves the bar waiting, and only slot_buildPath, called here
// in place of the model, gives it the new chain.
void PathFinderTest::clicks()
{
    QWidget parent;
    parent.resize(800, 40);
    PathFinder bar(chain(6), &parent);
    QSignalSpy chosen(&bar, &PathFinder::signal_folderSelected);
    // " << ": the parent of the current folder, hidden or not.
    bar.findChild<QPushButton*>("buttonBackFolder")->click();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.takeFirst().at(0).toString(), chain(5).last());
    // The bar waits for the model's new chain; meanwhile its buttons stay.
    QList<QPushButton*> buttons = folderButtons(bar);
    QVERIFY(buttons.size() > 1 && buttons.size() < 6);
    // The last button is the current folder, and clicking it selects nothing.
    buttons.last()->click();
    QCOMPARE(chosen.count(), 0);
    bar.slot_buildPath(chain(3));
    buttons = folderButtons(bar);
    QCOMPARE(buttons.size(), 3);
    // Three folders all fit in 800, so the button at index 1 is the second folder of the chain.
    buttons.at(1)->click();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.takeFirst().at(0).toString(), chain(2).last());
    // A button's click that rebuilds the bar does not delete it under itself.
    QObject::connect(&bar, &PathFinder::signal_folderSelected, &bar,
                     [&bar](const QString& id) { bar.slot_buildPath(QStringList(id)); });
    buttons.at(0)->click();
    QCOMPARE(row(bar), QStringList({kVault, ">"}));
}

void PathFinderTest::backWithOneIdDoesNothing()
{
    QWidget parent;
    parent.resize(60, 40);
    PathFinder bar(chain(1), &parent);
    QSignalSpy chosen(&bar, &PathFinder::signal_folderSelected);
    // The slot is called directly and through the button: the only id has no parent in the chain,
    // so neither may emit.
    bar.slot_goToParentFolder();
    bar.findChild<QPushButton*>("buttonBackFolder")->click();
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(bar.folderIds(), chain(1));
}

// All answers but "error" are handed to the bar as they stand. Each row is a way for names and ids
// not to match up, except the last, where no names for no ids must also leave an empty row.
void PathFinderTest::engineErrorsLeaveThePictureAlone_data()
{
    QTest::addColumn<QString>("answer"); // "error", or the text answered
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("engine error") << "error" << chain(3);
    QTest::newRow("not XML") << "<items><item>" << chain(2);
    QTest::newRow("no items element") << "<answer/>" << chain(2);
    QTest::newRow("fewer names than ids") << "<items><item><name>A</name></item></items>" << chain(2);
    QTest::newRow("empty chain") << "<items/>" << QStringList();
}

void PathFinderTest::engineErrorsLeaveThePictureAlone()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, ids);
    QWidget parent;
    parent.resize(200, 40);
    // Starts from a long chain, so that there is an earlier row which the failed rebuild has to
    // remove.
    PathFinder bar(chain(8), &parent);
    qx::fake::clearCalls();
    if (answer == "error")
        qx::fake::setAnswer("qxBackup_ReadItems", qx::fake::Answer::error(L"65540", L"MEDIUM", L"gone"));
    else
        qx::fake::setAnswer("qxBackup_ReadItems", qx::fake::Answer(answer.toStdWString()));
    bar.slot_buildPath(ids);
    // The engine is asked once in each case, for the empty chain too, and not again after an
    // error.
    QCOMPARE(readItemsCalls(), 1);
    QCOMPARE(row(bar), QStringList());
    // The new ids are kept although their names could not be shown.
    QCOMPARE(bar.folderIds(), ids);
    // isVisibleTo asks whether the picture would show if the parent did; the parent itself is
    // never shown here.
    QVERIFY(bar.findChild<QLabel*>("folderIcon")->isVisibleTo(&parent));
}

void PathFinderTest::getInfo_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("in order") << "<items><item><name>A</name></item><item><name>B</name></item></items>"
                              << QStringList({"A", "B"});
    // A missing name keeps its place as an empty string; dropping it would shift "B" onto the
    // first id.
    QTest::newRow("an item without name")
        << "<items><item/><item><name>B</name></item></items>" << QStringList({"", "B"});
    // The items element is found below another root as well.
    QTest::newRow("items below the root")
        << "<answer><items><item><name>A</name></item></items></answer>" << QStringList("A");
    QTest::newRow("empty") << "" << QStringList();
}

// getInfo is called on the class with the text alone, so the parsing is tested without a bar or an
// engine read.
void PathFinderTest::getInfo()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, names);
    QCOMPARE(PathFinder::getInfo(answer), names);
}

QX_TEST_CLASS(PathFinderTest)
#include "PathFinderTest.moc"
